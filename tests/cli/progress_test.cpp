/*
 * Checks the progress line: how durations are worded, that nothing is written to a plain file, and
 * what appears on a terminal. A pseudo-terminal stands in for the real one, with the display
 * writing to one end and the test reading the other.
 */
#include "cli/progress.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace commpare {
namespace {

// The unit is picked before rounding, so 59999 ms is still shown in seconds, as 60.0s. Hours don't
// roll over into days.
TEST(ProgressDisplay, DurationsReadAsTheirScale) {
    struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {{0, "0.0s"},       {12345, "12.3s"},   {59999, "60.0s"},   {60000, "1m00s"},
                 {187000, "3m07s"}, {3600000, "1h00m"}, {3720000, "1h02m"}, {90000000, "25h00m"}};
    for (const auto& c : cases) {
        char text[32];
        formatDuration(c.ms, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.ms;
    }
}

TEST(ProgressDisplay, SilentWhenNotATerminal) {
    std::FILE* file = std::tmpfile();
    {
        ProgressDisplay progress(10, file, nullptr);
        EXPECT_FALSE(progress.enabled());
        progress.update(5);
        progress.update(10);
    }
    // Read after the inner block, so that output from the destructor would count too.
    EXPECT_EQ(std::ftell(file), 0);
    std::fclose(file);
}

TEST(ProgressDisplay, DrawsOnATerminalAndClearsAtTheEnd) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = ::fdopen(slave, "w");
    {
        ProgressDisplay progress(4, terminal, nullptr);
        ASSERT_TRUE(progress.enabled());
        progress.update(1);  // drawn: the first line is never throttled
        progress.update(2);  // usually throttled; not asserted, a stall may let it through
        progress.update(4);  // the last generation is always drawn
    }
    // Closes the slave descriptor as well, since fdopen handed it to the stream. It must follow
    // the display's destructor, which still writes, and precede the read loop, which would
    // otherwise block waiting for more.
    std::fclose(terminal);
    std::string seen;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(master, buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(master);
    EXPECT_NE(seen.find("generation 1 of 4, elapsed "), std::string::npos) << seen;
    EXPECT_NE(seen.find("generation 4 of 4, elapsed "), std::string::npos) << seen;
    EXPECT_NE(seen.find("left ~0.0s"), std::string::npos) << seen;
    // The destructor's last output returns to the line start and erases to its end.
    EXPECT_TRUE(seen.ends_with("\r\033[K")) << seen;
}

}  // namespace
}  // namespace commpare
