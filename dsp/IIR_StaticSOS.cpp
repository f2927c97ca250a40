/*
 * Divides the design through by a0, keeps the numerator relative to b0 and b0 / a0 as gain.
 */
#include "IIR_StaticSOS.h"

void IIR_StaticSOS::SetParam(const double (&b)[3], const double (&a)[3]) noexcept
{
    Gain = b[0] / a[0];
    B1 = b[1] / b[0];
    B2 = b[2] / b[0];
    A1 = a[1] / a[0];
    A2 = a[2] / a[0];
    Flush();
}

void IIR_StaticSOS::Flush() noexcept
{
    X1 = 0.0;
    X2 = 0.0;
    Y1 = 0.0;
    Y2 = 0.0;
}
