// What fuzzing the request-script reader found: a line of one long unknown
// word was compared letter by letter with every name that could be meant,
// so 200 such lines took over two minutes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tools/qshost/script.h"

namespace {

TEST(ScriptFuzzFindings, LongUnknownWordsAreRefusedAtOnce) {
    const std::string word(4000, 'x');
    std::string text = "driver ora73\n";
    for (int i = 0; i < 100; ++i) text += word + "\nsend " + word + "\n";

    qshost_tool::Script script;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(qshost_tool::parse_script(text, "t.qs", &script, &error));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Over two minutes before (debug build), a tenth of a second now; the
    // bound leaves room for sanitizers and a loaded machine.
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    EXPECT_EQ(error.rfind("t.qs:2: unknown keyword \"" + word + "\"\n", 0), 0u);
    EXPECT_NE(error.find("t.qs:3: unknown command \"" + word + "\"\n"), std::string::npos);
    EXPECT_NE(error.find("t.qs:201: unknown command"), std::string::npos);
    EXPECT_EQ(error.find("did you mean"), std::string::npos);
}

}  // namespace
