#pragma once

// Two doubles that every operation acts on lane by lane, each lane rounding exactly as the same
// operation on a scalar would: so one vector runs two channels' sections with the bits of two
// scalar runs. GCC and Clang map it onto one SIMD register (SSE2 on x86-64, NEON on ARM); other
// compilers get two scalars.
#if defined(__GNUC__)
typedef double DoublePair __attribute__((vector_size(16)));

inline DoublePair MakePair(double first, double second) noexcept
{
    return DoublePair{first, second};
}

inline double First(DoublePair v) noexcept
{
    return v[0];
}

inline double Second(DoublePair v) noexcept
{
    return v[1];
}
#else
struct DoublePair
{
    double Lane[2];
};

inline DoublePair MakePair(double first, double second) noexcept
{
    return {{first, second}};
}

inline double First(DoublePair v) noexcept
{
    return v.Lane[0];
}

inline double Second(DoublePair v) noexcept
{
    return v.Lane[1];
}

inline DoublePair operator+(DoublePair a, DoublePair b) noexcept
{
    return {{a.Lane[0] + b.Lane[0], a.Lane[1] + b.Lane[1]}};
}

inline DoublePair operator-(DoublePair a, DoublePair b) noexcept
{
    return {{a.Lane[0] - b.Lane[0], a.Lane[1] - b.Lane[1]}};
}

inline DoublePair operator*(DoublePair a, DoublePair b) noexcept
{
    return {{a.Lane[0] * b.Lane[0], a.Lane[1] * b.Lane[1]}};
}
#endif
