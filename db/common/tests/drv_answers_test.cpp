// The constant-answer slots built from a driver's table.
#include <gtest/gtest.h>

#include "db/common/drv_answers.h"

namespace {

// The entry {79, 0} shows that a listed zero still counts as answered, so the caller must go by
// the returned bool and not by the result.
constexpr ConstantAnswer answers[] = {{77, 1}, {79, 0}, {CMD_MAX_NAME_LENGTH, 30}, {108, -84}, {CMD_HIGHEST, 5}};
constexpr AnswerSlots slots = drv_answer_slots(answers);

TEST(DrvAnswers, ListedCodesAnswerTheirValueAndOthersAreLeftToTheCaller) {
    const struct {
        uint16_t command;
        bool answered;
        uint32_t result;
    } cases[] = {
        {77, true, 1},
        {79, true, 0},
        {CMD_MAX_NAME_LENGTH, true, 30},
        {108, true, static_cast<uint32_t>(-84)},
        {CMD_HIGHEST, true, 5},
        {78, false, 1234},
        {0, false, 1234},
        {CMD_HIGHEST + 1, false, 1234},
        {0xFFFF, false, 1234},
    };
    for (const auto& c : cases) {
        DriverContext ctx{};
        // A preset value that no entry yields shows that an unlisted code leaves the result
        // untouched. The listed -84 arrives as 4294967212 in the unsigned field.
        ctx.result = 1234;
        EXPECT_EQ(drv_constant_answer(&ctx, slots, c.command), c.answered) << c.command;
        EXPECT_EQ(+ctx.result, c.result) << c.command;
    }
}

}  // namespace
