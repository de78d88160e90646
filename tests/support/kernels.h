// Runs tests over every form of the scanning module's block loops.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/scan/kernels.h"

namespace test {

using platform::scan_kernels::Kernel;

// Every form built in, usable here or not; on the hosted builds the DOS
// form too, on the C++ stand-ins of its string instructions.
[[nodiscard]] inline std::vector<const Kernel*> every_kernel() {
    std::vector<const Kernel*> kernels;
    for (const Kernel* kernel : platform::scan_kernels::all()) {
        kernels.push_back(kernel);
        // After the reference, as it would stand in the DOS build's table.
        if (!platform::COMPACT && kernel == &platform::scan_kernels::BYTEWISE)
            kernels.push_back(&platform::scan_kernels::STRINGS);
    }
    return kernels;
}

// The streams use `kernel` for the life of the guard.
class KernelInUse {
public:
    explicit KernelInUse(const Kernel& kernel) : saved_(platform::scan_kernels::active()) {
        platform::scan_kernels::use(kernel);
    }
    ~KernelInUse() { platform::scan_kernels::use(saved_); }
    KernelInUse(const KernelInUse&) = delete;
    KernelInUse& operator=(const KernelInUse&) = delete;

private:
    const Kernel& saved_;
};

// A suite run once per form, named after it, and skipped where the CPU
// lacks it.
class EveryKernel : public testing::TestWithParam<const Kernel*> {
protected:
    void SetUp() override {
        if (!GetParam()->usable()) GTEST_SKIP() << "this CPU cannot run " << GetParam()->name;
        in_use_.emplace(*GetParam());
    }
    void TearDown() override { in_use_.reset(); }

private:
    std::optional<KernelInUse> in_use_;
};

[[nodiscard]] inline std::string kernel_name(const testing::TestParamInfo<const Kernel*>& info) {
    return std::string(info.param->name);
}

}  // namespace test
