// The test runner: every test starts from the program's state at start-up,
// whatever ran before it, so the tests pass in any order.
#include <gtest/gtest.h>

#include "support/harness.h"

namespace {

class fresh_state : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        reset_program_state();
    }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new fresh_state);
    return RUN_ALL_TESTS();
}
