#pragma once
#include <memory>

class TBaseInfoForm;
class TInfoMan;

namespace platform {
class TReport;
}  // namespace platform

// The printed basic information of the open document: the title lines, every row of the
// four information trees and of the indicator table with the columns the window shows, and
// the compile description as browse mode shows it (codes replaced by their values).
std::unique_ptr<platform::TReport> BuildBaseInfoReport(TBaseInfoForm& form, TInfoMan& man);
