#pragma once

#include "VectorExtension.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The core's hot loops come in a plain, an AVX2 and an AVX-512 version, and a CPU runs its widest.
// Tests that must hold for every version take this fixture (a suite of their own derives from it)
// and UNSPILLER_ON_EACH_VECTOR_VERSION: they run once per version this CPU has and are skipped for
// the others, so that a machine with AVX-512 still checks the versions most users' CPUs take.
class OnEachVectorVersion : public ::testing::TestWithParam<VectorExtension>
{
public:
    static std::string Name(VectorExtension extension)
    {
        switch (extension)
        {
            case VectorExtension::Avx2: return "Avx2";
            case VectorExtension::Avx512: return "Avx512";
            case VectorExtension::Plain: break;
        }
        return "Plain";
    }

protected:
    void SetUp() override
    {
        if (!UseVectorExtensionForTesting(GetParam()))
            GTEST_SKIP() << "this CPU has no " << Name(GetParam());
        ASSERT_EQ(VectorExtensionInUse(), GetParam());
    }

    void TearDown() override { UseVectorExtensionForTesting(VectorExtensionOfThisCpu()); }
};

inline void PrintTo(VectorExtension extension, std::ostream* out)
{
    *out << OnEachVectorVersion::Name(extension);
}

#define UNSPILLER_ON_EACH_VECTOR_VERSION(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(, Suite,                                                                                \
                             ::testing::Values(VectorExtension::Plain, VectorExtension::Avx2, VectorExtension::Avx512), \
                             [](const ::testing::TestParamInfo<VectorExtension>& info) {                             \
                                 return OnEachVectorVersion::Name(info.param);                                       \
                             })
