#pragma once
// Every record of one open document into another, table by table in row order.
#include <string>

class TIoModule;

namespace hostdetail {

// Inside one transaction of target; throws EHostError naming the documents as shown.
void CopyRecords(TIoModule& from, TIoModule& to, const std::string& sourceShown,
                 const std::string& targetShown);

}  // namespace hostdetail
