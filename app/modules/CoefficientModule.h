#pragma once
#include "app/modules/CallLog.h"
#include "intf/HostModules.h"

// Module 140: takes the coefficient the budget tree passes on.
class TCoefficientModule : public TIntfCoefficientMod {
public:
    explicit TCoefficientModule(TCallLog& log);
    void SetCoefficient(double value) override;
    double Coefficient = 0;

private:
    TCallLog& Log;
};
