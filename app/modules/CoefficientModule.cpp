/*
 * Logs the coefficient as text, then keeps the number itself for the host to read.
 */
#include "app/modules/CoefficientModule.h"

#include "shared/AppFuncs.h"

TCoefficientModule::TCoefficientModule(TCallLog& log) : Log(log) {
    Construct();
}

void TCoefficientModule::SetCoefficient(double value) {
    Log.Add(ModuleId::Coefficient, "SetCoefficient", FloatToStr(value));
    Coefficient = value;
}
