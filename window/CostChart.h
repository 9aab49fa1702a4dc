#pragma once

class TBaseInfoForm;

// The cost composition of the calculation page as a pie chart beside the calculation tree:
// the bill items, the measures, the other items, the statutory fees and the tax, each with
// its amount and its share of the total. It follows the tree's amounts whenever the page is
// opened or the amounts are computed again, and it can be hidden.
void InstallCostChart(TBaseInfoForm& form);
void RefreshCostChart(TBaseInfoForm& form);
void SetCostChartVisible(TBaseInfoForm& form, bool visible);
bool CostChartVisible(TBaseInfoForm& form);
