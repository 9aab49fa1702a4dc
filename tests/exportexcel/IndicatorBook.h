/*
 * Builds one fixed workbook in memory for tests that write it to a file and compare what other
 * readers find there. Their expected tables repeat its values, so a change here needs the same
 * change in them.
 */
#pragma once

// A workbook shaped like the indicator table: 13 columns (four hidden, eight right-aligned),
// three levels of bill items with Chinese text.

#include "exportexcel/Workbook.h"

namespace xlstest {

inline xls::Workbook indicatorBook() {
    using xls::Align;
    using xls::Cell;
    xls::Workbook b;
    b.sheetName = "某路段-技术经济指标";
    // Width 0 in the last two columns stands for the default width, which the reader must report
    // as 2341.
    b.columns = {
        {"序号", 61, false, Align::Left},
        {"编码", 69, false, Align::Left},
        {"项目名称", 261, false, Align::Left},
        {"特征描述", 155, false, Align::Left},
        {"单位", 69, false, Align::Left},
        {"工程量", 89, false, Align::Right},
        {"平方米造价", 89, true, Align::Right},
        {"单方造价", 88, true, Align::Right},
        {"合价", 92, false, Align::Right},
        {"技术经济指标", 90, false, Align::Right},
        {"当期指数", 71, false, Align::Right},
        {"审核指数", 0, true, Align::Right},
        {"标准项目指标现值", 0, true, Align::Right},
    };
    auto T = [](const char* s) { return Cell::makeText(s); };
    // Without d the cell has no fixed decimals and is read back as General; N(12.5, 3) gets the
    // format 0.000 and is displayed as 12.500.
    auto N = [](double v, int d = -1) { return Cell::makeNumber(v, d); };
    const Cell E;
    // Each row starts with its outline level. Row i here is row i + 1 in the file, below the
    // captions.
    b.rows = {
        {0,
         {T("1"), T("1"), T("临时工程"), E, T("公路公里"), N(12.5, 3), N(12.5), N(8000), N(100000),
          N(8000), N(1.1, 1), N(1.21, 2), N(8800)}},
        {1,
         {T("1.1"), T("101"), T("临时道路"), T("宽7m\n含便桥"), T("km"), N(2.5, 3), N(2.5), N(400),
          N(1000), N(400), N(1.1, 1), N(1.21, 2), N(440)}},
        {2,
         {T("1.1.1"), T("101-1"), T("便道修筑"), T("泥结碎石路面"), T("m²"), N(3, 3), N(3),
          N(10.0 / 3), N(10), N(3.33), E, E, N(0)}},
        {1,
         {T("1.2"), T("102"), T("临时供电"), E, T("总额"), E, N(0), E, N(250.75), E, T("x"), E,
          N(0)}},
        {0,
         {T("2"), T("2"), T("路基工程"), T("土石方\"挖方\""), T("km"), N(0.5, 3), N(0.5), N(-3000),
          N(-1500), N(-3000), E, E, N(0)}},
    };
    return b;
}

}  // namespace xlstest
