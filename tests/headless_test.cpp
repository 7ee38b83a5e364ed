// The headless device: key scripts, key timing on the virtual clock, the end
// of a run, the clock itself, recorded tones and failing image requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/console.h"
#include "platform/devices/headless/headless.h"
#include "platform/screen/graphics.h"
#include "support/harness.h"

namespace {

// Milliseconds since midnight, 43,200,000. The expected clock readings below are written as
// offsets from it, because each test starts with the virtual clock at 12:00.
constexpr unsigned long long noon = 12ull * 3600 * 1000;

// With throwing switched on, the end of a script arrives as headless_script_end, which read_all
// and the polling loop catch. TearDown switches it off again so that the setting does not carry
// over into other tests in the same process.
struct HeadlessTest : ::testing::Test {
    void SetUp() override {
        headless_throw_at_end(true);
        open_screen();
    }
    void TearDown() override {
        headless_reset();
        headless_throw_at_end(false);
    }
};

// Every byte the script delivers, read with getch until the run ends.
std::vector<int> read_all() {
    std::vector<int> bytes;
    try {
        // The exception is the only way out of this loop, so it needs the fixture's throwing mode.
        // Bytes read before the throw are kept.
        for (;;) {
            bytes.push_back(getch());
        }
    } catch (const headless_script_end&) {
    }
    return bytes;
}

TEST_F(HeadlessTest, ScriptsDeliverTheirBytes) {
    struct row {
        const char* script;
        std::vector<int> bytes;
    };
    // Blanks, tabs and line ends between keys deliver nothing, and neither do waits. Key names and
    // the 0x prefix ignore case. Arrow, editing and function keys give two bytes, 0 and then a
    // code, while <0x0> gives a single 0.
    const row rows[] = {
        {"", {}},
        {"ab", {'a', 'b'}},
        {" a \n\tb\r\n", {'a', 'b'}},
        {"2x2+3x-5", {'2', 'x', '2', '+', '3', 'x', '-', '5'}},
        {"<Enter><Esc><Bksp><Tab><Space>", {13, 27, 8, 9, 32}},
        {"<enter><ESC>", {13, 27}},
        {"<lt>>", {'<', '>'}},
        {"<0x41><0x0><0xff><0X1b>", {0x41, 0, 0xff, 0x1b}},
        {"<Up><Down><Left><Right>", {0, 72, 0, 80, 0, 75, 0, 77}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
        {"<F1><F5><F10><F11><F12>", {0, 59, 0, 63, 0, 68, 0, 133, 0, 134}},
        {"a<wait 100>b<wait 5>", {'a', 'b'}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.script);
        load_keys(r.script);
        EXPECT_EQ(read_all(), r.bytes);
    }
}

TEST_F(HeadlessTest, BadScriptsAreRefusedWithAMessage) {
    struct row {
        const char* script;
        const char* mentions;
    };
    // Positions count from 1 and name the wait that breaks the limit. In the last row the waits
    // before b total exactly 600000 and pass, even with a line feed between them. After b the sum
    // starts afresh: 1 + 599999 is still allowed, and the next <wait 1>, at character 51, is one
    // too many.
    const row rows[] = {
        {"<", "'<'"},
        {"ab<Enter", "'<'"},
        {"a<b<Enter>", "'<'"},
        {"<>", "<>"},
        {"<Foo>", "<Foo>"},
        {"<F13>", "<F13>"},
        {"<wait>", "<wait>"},
        {"<wait x>", "<wait x>"},
        {"<wait -5>", "<wait -5>"},
        {"<0xZZ>", "<0xZZ>"},
        {"<0x123>", "<0x123>"},
        // A pause (the waits between two keys, or after the last) is at most
        // ten minutes.
        {"<wait 600001>", "character 1: \"<wait 600001>\""},
        {"<wait 99999999999>", "<wait 99999999999>"},
        {"a<wait 600000><wait 1>", "character 15: \"<wait 1>\""},
        {"a<wait 300000>\n<wait 300000>b<wait 1><wait 599999><wait 1>", "character 51"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.script);
        char err[256] = "";
        EXPECT_FALSE(headless_load_script(r.script, err, sizeof err));
        EXPECT_NE(std::string(err).find("bad key script"), std::string::npos) << err;
        EXPECT_NE(std::string(err).find(r.mentions), std::string::npos) << err;
    }
}

TEST_F(HeadlessTest, BadScriptLeavesTheLoadedOneInPlace) {
    load_keys("q");
    char err[256];
    EXPECT_FALSE(headless_load_script("<Nope>", err, sizeof err));
    EXPECT_EQ(read_all(), std::vector<int>{'q'});
}

TEST_F(HeadlessTest, KeysComeSixtyMillisecondsAfterThePreviousRead) {
    load_keys("ab");
    // Each kbhit costs 1 ms. This poll and the delay of 58 bring the clock to noon + 59, so the
    // next poll lands exactly on the 60 ms at which the key is due.
    EXPECT_EQ(kbhit(), 0); // noon + 1
    delay(58);
    EXPECT_EQ(kbhit(), 1); // noon + 60
    EXPECT_EQ(getch(), 'a');
    // Reading a key that is already there costs 1 ms too. The next key counts from this read,
    // hence 61 + 60 = 121 below.
    EXPECT_EQ(headless_now_ms(), noon + 61);
    EXPECT_EQ(kbhit(), 0);
    // getch jumps the clock to the moment the next key is there.
    EXPECT_EQ(getch(), 'b');
    EXPECT_EQ(headless_now_ms(), noon + 121);
}

TEST_F(HeadlessTest, ExtendedKeySecondByteIsThereAtOnce) {
    load_keys("<Up>x");
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(headless_now_ms(), noon + 60);
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 72);
    // The second byte has no 60 ms gap: the poll took 1 ms and this read another. The gap before x
    // runs from here, 62 + 60 = 122.
    EXPECT_EQ(headless_now_ms(), noon + 62);
    EXPECT_EQ(getch(), 'x');
    EXPECT_EQ(headless_now_ms(), noon + 122);
}

TEST_F(HeadlessTest, WaitsAddTimeBeforeTheNextKey) {
    load_keys("<wait 1000>a<wait 200><wait 300>b");
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(headless_now_ms(), noon + 1060);
    EXPECT_EQ(getch(), 'b');
    // Consecutive waits add up, and the usual gap comes on top: 200 + 300 + 60 = 560.
    EXPECT_EQ(headless_now_ms(), noon + 1060 + 560);
}

TEST_F(HeadlessTest, PausesOfTenMinutesAreTakenWhole) {
    load_keys("<wait 600000>a<wait 599999><wait 1>b<wait 600000>");
    headless_set_settle(0);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(headless_now_ms(), noon + 600060);
    EXPECT_EQ(getch(), 'b');
    EXPECT_EQ(headless_now_ms(), noon + 2 * 600060);
    EXPECT_EQ(read_all(), std::vector<int>{});
    // With no settle time the run ends as soon as the trailing wait is over, and no 60 ms gap is
    // added because no key follows.
    EXPECT_EQ(headless_now_ms(), noon + 2 * 600060 + 600000);
}

TEST_F(HeadlessTest, SettleTimeIsAtMostTenMinutes) {
    // A longer settle time is cut to 600000 ms, not refused.
    headless_set_settle(4000000000u);
    load_keys("");
    EXPECT_EQ(read_all(), std::vector<int>{});
    EXPECT_EQ(headless_now_ms(), noon + 600000);
}

TEST_F(HeadlessTest, RunEndsAfterTheSettleTime) {
    // The settle time counts from the read of the last key (and any trailing
    // waits); a polling loop reads a key 1 ms after kbhit first reports it.
    struct row {
        const char* script;
        unsigned settle;
        unsigned long long polled_end; // virtual ms after noon
        unsigned long long waited_end;
    };
    // For "a", polling reads the key at 61 and a waiting getch at 60, so the two ends differ by 1
    // ms. With a settle time of 0 the end is noticed only by the next call, which itself takes 1
    // ms: 61 becomes 62 and 60 becomes 61.
    const row rows[] = {
        {"", 500, 500, 500},
        {"a", 200, 61 + 200, 60 + 200},
        {"a<wait 300>", 100, 61 + 300 + 100, 60 + 300 + 100},
        {"<Esc>", 0, 62, 61},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.script);
        // Polling: once the script is used up kbhit reports no key, and the
        // first poll at or past the end time ends the run.
        headless_reset();
        headless_set_settle(r.settle);
        load_keys(r.script);
        bool ended = false;
        try {
            // The bound turns a run that never ends into a failed expectation instead of a hang.
            // The longest row needs about 500 polls.
            for (int i = 0; i < 100000; ++i) {
                if (kbhit()) {
                    getch();
                }
            }
        } catch (const headless_script_end&) {
            ended = true;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(headless_now_ms(), noon + r.polled_end);

        // Waiting: getch jumps straight to the end.
        headless_reset();
        headless_set_settle(r.settle);
        load_keys(r.script);
        read_all();
        EXPECT_EQ(headless_now_ms(), noon + r.waited_end);
    }
}

TEST_F(HeadlessTest, ClockStartsAtNoonAndRunsWithDelaysAndPolls) {
    // No keys are loaded, so a poll past the settle time would end the run. 100 seconds leaves
    // ample room for the 1240 ms used here.
    headless_set_settle(100000);
    struct time t {};
    gettime(&t);
    EXPECT_EQ(t.ti_hour, 12);
    EXPECT_EQ(t.ti_min, 0);
    EXPECT_EQ(t.ti_sec, 0);
    EXPECT_EQ(t.ti_hund, 0);

    delay(1234);
    for (int i = 0; i < 6; ++i) {
        kbhit();
    }
    gettime(&t);
    EXPECT_EQ(t.ti_sec, 1);
    // 1234 ms of delay plus six polls make 1240 ms, which is 1 second and 24 hundredths. Without
    // the polls it would be 23.
    EXPECT_EQ(t.ti_hund, 24);

    headless_set_clock(23, 59, 59, 99);
    gettime(&t);
    EXPECT_EQ(t.ti_hour, 23);
    EXPECT_EQ(t.ti_min, 59);
    EXPECT_EQ(t.ti_sec, 59);
    EXPECT_EQ(t.ti_hund, 99);
    // Ten milliseconds is one hundredth, just enough to carry through every field and wrap past
    // midnight to zero.
    delay(10);
    gettime(&t);
    EXPECT_EQ(t.ti_hour, 0);
    EXPECT_EQ(t.ti_min, 0);
    EXPECT_EQ(t.ti_sec, 0);
    EXPECT_EQ(t.ti_hund, 0);
}

TEST_F(HeadlessTest, KeyTimingCountsFromTheChosenClock) {
    load_keys("a");
    // The clock is set after the script is loaded, and the first key's due time must move with it:
    // 60 ms after 8:30, not after noon.
    headless_set_clock(8, 30, 0, 0);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(headless_now_ms(), (8ull * 60 + 30) * 60 * 1000 + 60);
}

TEST_F(HeadlessTest, TonesAreRecordedWithTheirLengths) {
    nosound(); // no tone sounding: nothing recorded
    sound(750);
    delay(50);
    nosound();
    sound(600);
    delay(8);
    kbhit(); // polls count as time too
    kbhit();
    sound(800); // ends the 600 Hz tone
    delay(5);
    nosound();
    nosound();
    sound(440);
    nosound();
    // A tone is recorded when it stops, whether by nosound or by the next sound. The 600 Hz one
    // lasts 8 + 2 polls = 10 ms, the repeated nosound adds nothing, and a tone stopped at once is
    // still kept with length 0.
    const std::vector<tone> expected = {{750, 50}, {600, 10}, {800, 5}, {440, 0}};
    EXPECT_EQ(recorded_tones(), expected);
    headless_clear_tones();
    EXPECT_EQ(headless_tone_count(), 0);
}

TEST_F(HeadlessTest, FailAllocMakesImageRequestsFail) {
    void* ok = image_alloc(imagesize(0, 0, 99, 99));
    EXPECT_NE(ok, nullptr);
    image_free(ok);
    // The failure lasts until it is switched off, after which requests succeed again.
    headless_set_fail_alloc(true);
    EXPECT_EQ(image_alloc(imagesize(0, 0, 99, 99)), nullptr);
    headless_set_fail_alloc(false);
    void* again = image_alloc(16);
    EXPECT_NE(again, nullptr);
    image_free(again);
}

} // namespace
