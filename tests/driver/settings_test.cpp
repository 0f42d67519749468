// Reading and writing of harrowvine.conf.
#include "driver/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// Field-by-field comparison, so a failure names the field that differs.
void expect_same(const settings& got, const settings& want) {
    // EXPECT_EQ does not stop the function, so one run reports all the differing fields. The
    // doubles are compared exactly, with no tolerance: a value read from text must be the very
    // double the literal in the test gives. A field added to the record needs a line here, or a
    // difference in it goes unnoticed.
    EXPECT_EQ(got._SL_filter_marker, want._SL_filter_marker);
    EXPECT_EQ(got._grouping_criteria, want._grouping_criteria);
    EXPECT_EQ(got._SL_grouping, want._SL_grouping);
    EXPECT_EQ(got._critical_distance, want._critical_distance);
    EXPECT_EQ(got._critical_marker_number, want._critical_marker_number);
    EXPECT_EQ(got._map_epistasis, want._map_epistasis);
    EXPECT_EQ(got._map_high_order_epistasis, want._map_high_order_epistasis);
    EXPECT_EQ(got._2D_scan, want._2D_scan);
    EXPECT_EQ(got._SL_marker, want._SL_marker);
    EXPECT_EQ(got._test_window, want._test_window);
    EXPECT_EQ(got._walk_speed, want._walk_speed);
    EXPECT_EQ(got._filter_window, want._filter_window);
    EXPECT_EQ(got._SL_QTL, want._SL_QTL);
    EXPECT_EQ(got._permutation_times, want._permutation_times);
    EXPECT_EQ(got._Gibbs_sample_size, want._Gibbs_sample_size);
    EXPECT_EQ(got._superior_genotype_prediction, want._superior_genotype_prediction);
    EXPECT_EQ(got._SL_effect, want._SL_effect);
    EXPECT_EQ(got._show_F_value, want._show_F_value);
    EXPECT_EQ(got._show_all_peaks, want._show_all_peaks);
    EXPECT_EQ(got._max_decimal, want._max_decimal);
    EXPECT_EQ(got._calibrated_tests, want._calibrated_tests);
}

// Reads `text` into `s`; returns the thrown message, or "" when nothing was
// thrown. Anything thrown that is not a const char* fails the test, since the
// driver catches only const char* and std::string.
std::string read_text(const std::string& text, settings& s) {
    // The caller's record is changed in place, so after a throw it still shows what was stored
    // before the failing key.
    std::istringstream in(text);
    try {
        read_settings(in, s);
    } catch (const char* message) {
        return message;
    } catch (...) {
        ADD_FAILURE() << "not a const char* message for: " << text;
        // The "?" equals neither "" nor an expected message, so the caller's own comparison fails
        // as well and points at the row.
        return "?";
    }
    return "";
}

// message_for("_SL_QTL") gives: Invalid option after "_SL_QTL" in the config file! Tests pass the
// key spelled as the message shows it, whatever letter case the text used.
std::string message_for(const std::string& key) { return "Invalid option after \"" + key + "\" in the config file!"; }

// A record with every field away from its default and inside its range.
settings all_changed() {
    settings s;
    s._SL_filter_marker = 0.01;
    s._grouping_criteria = 1;
    s._SL_grouping = 0.02;
    s._critical_distance = 60;
    s._critical_marker_number = 5;
    s._map_epistasis = 0;
    s._map_high_order_epistasis = 0;
    s._2D_scan = 0;
    s._SL_marker = 0.03;
    s._test_window = 20;
    s._walk_speed = 2;
    s._filter_window = 15;
    s._SL_QTL = 0.04;
    s._permutation_times = 200;
    s._Gibbs_sample_size = 2000;
    s._superior_genotype_prediction = 0;
    s._SL_effect = 0.06;
    s._show_F_value = 0;
    s._show_all_peaks = 1;
    s._max_decimal = 9;
    return s;
}

// One key with one value, and its outcome. The `message` column holds just the key, which the test
// expands with message_for.
struct range_case {
    const char* text;
    const char* message;         // nullptr: accepted
    // A plain function pointer, so the lambdas in the table cannot capture anything. It must not
    // be null, because the loop calls it for rejected rows too; those use `none`.
    void (*apply)(settings& s);  // the change an accepted value makes
};

// Leaves the record at its defaults. It serves rejected values and also accepted text that ends at
// the defaults, such as "_CALIBRATED_TESTS 0".
void none(settings&) {}

// The accepted ranges at their edges, one key after the other. The field of a
// rejected value keeps its default.
const range_case range_cases[] = {
    {"_SL_filter_marker 1e-8", nullptr, [](settings& s) { s._SL_filter_marker = 1e-8; }},
    {"_SL_filter_marker 0.1", nullptr, [](settings& s) { s._SL_filter_marker = 0.1; }},
    {"_SL_filter_marker 0.9e-8", "_SL_filter_marker", none},
    {"_SL_filter_marker 0.1000001", "_SL_filter_marker", none},
    {"_grouping_criteria 1", nullptr, [](settings& s) { s._grouping_criteria = 1; }},
    {"_grouping_criteria -1", "_grouping_criteria", none},
    {"_grouping_criteria 2", "_grouping_criteria", none},
    {"_SL_grouping 1e-8", nullptr, [](settings& s) { s._SL_grouping = 1e-8; }},
    {"_SL_grouping 0", "_SL_grouping", none},
    {"_SL_grouping 0.11", "_SL_grouping", none},
    {"_critical_distance 10", nullptr, [](settings& s) { s._critical_distance = 10; }},
    {"_critical_distance 150", nullptr, [](settings& s) { s._critical_distance = 150; }},
    {"_critical_distance 9.999", "_critical_distance", none},
    {"_critical_distance 150.001", "_critical_distance", none},
    {"_critical_marker_number 1", nullptr, [](settings& s) { s._critical_marker_number = 1; }},
    {"_critical_marker_number 10", nullptr, [](settings& s) { s._critical_marker_number = 10; }},
    {"_critical_marker_number 0", "_critical_marker_number", none},
    {"_critical_marker_number 11", "_critical_marker_number", none},
    {"_map_epistasis 0", nullptr, [](settings& s) { s._map_epistasis = 0; }},
    {"_map_epistasis 2", "_map_epistasis", none},
    {"_map_epistasis -1", "_map_epistasis", none},
    {"_map_high_order_epistasis 0", nullptr, [](settings& s) { s._map_high_order_epistasis = 0; }},
    {"_map_high_order_epistasis 2", "_map_high_order_epistasis", none},
    {"_2D_scan 0", nullptr, [](settings& s) { s._2D_scan = 0; }},
    {"_2D_scan 2", "_2D_scan", none},
    {"_SL_marker 0.1", nullptr, [](settings& s) { s._SL_marker = 0.1; }},
    {"_SL_marker 0", "_SL_marker", none},
    {"_SL_marker 0.2", "_SL_marker", none},
    {"_test_window 0", nullptr, [](settings& s) { s._test_window = 0; }},
    {"_test_window 50", nullptr, [](settings& s) { s._test_window = 50; }},
    {"_test_window -0.001", "_test_window", none},
    {"_test_window 50.001", "_test_window", none},
    {"_walk_speed 1e-8", nullptr, [](settings& s) { s._walk_speed = 1e-8; }},
    {"_walk_speed 10", nullptr, [](settings& s) { s._walk_speed = 10; }},
    {"_walk_speed 0", "_walk_speed", none},
    {"_walk_speed 10.001", "_walk_speed", none},
    {"_filter_window 2", nullptr, [](settings& s) { s._filter_window = 2; }},
    {"_filter_window 50", nullptr, [](settings& s) { s._filter_window = 50; }},
    {"_filter_window 1.999", "_filter_window", none},
    {"_filter_window 50.001", "_filter_window", none},
    {"_sl_qtl 0.1", nullptr, [](settings& s) { s._SL_QTL = 0.1; }},
    {"_SL_QTL 1e-8", nullptr, [](settings& s) { s._SL_QTL = 1e-8; }},
    {"_SL_QTL 0.1000001", "_SL_QTL", none},
    {"_SL_QTL 0", "_SL_QTL", none},
    {"_permutation_times 0", nullptr, [](settings& s) { s._permutation_times = 0; }},
    {"_permutation_times 100", nullptr, [](settings& s) { s._permutation_times = 100; }},
    {"_permutation_times 5000", nullptr, [](settings& s) { s._permutation_times = 5000; }},
    {"_permutation_times 99", "_permutation_times", none},
    {"_permutation_times 5001", "_permutation_times", none},
    {"_permutation_times -1", "_permutation_times", none},
    {"_Gibbs_sample_size 0", nullptr, [](settings& s) { s._Gibbs_sample_size = 0; }},
    {"_Gibbs_sample_size 1000", nullptr, [](settings& s) { s._Gibbs_sample_size = 1000; }},
    {"_Gibbs_sample_size 50000", nullptr, [](settings& s) { s._Gibbs_sample_size = 50000; }},
    {"_Gibbs_sample_size 999", "_Gibbs_sample_size", none},
    {"_Gibbs_sample_size 50001", "_Gibbs_sample_size", none},
    {"_Gibbs_sample_size 1", "_Gibbs_sample_size", none},
    {"_superior_genotype_prediction 0", nullptr, [](settings& s) { s._superior_genotype_prediction = 0; }},
    {"_superior_genotype_prediction 2", "_superior_genotype_prediction", none},
    {"_SL_effect 1e-8", nullptr, [](settings& s) { s._SL_effect = 1e-8; }},
    {"_SL_effect 0.1", nullptr, [](settings& s) { s._SL_effect = 0.1; }},
    {"_SL_effect 0.1000001", "_SL_effect", none},
    {"_show_F_value 0", nullptr, [](settings& s) { s._show_F_value = 0; }},
    {"_show_F_value 2", "_show_F_value", none},
    {"_show_all_peaks 1", nullptr, [](settings& s) { s._show_all_peaks = 1; }},
    {"_show_all_peaks -1", "_show_all_peaks", none},
    {"_max_decimal 0", nullptr, [](settings& s) { s._max_decimal = 0; }},
    {"_max_decimal 15", nullptr, [](settings& s) { s._max_decimal = 15; }},
    {"_max_decimal -1", "_max_decimal", none},
    {"_max_decimal 16", "_max_decimal", none},
    {"_calibrated_tests 1", nullptr, [](settings& s) { s._calibrated_tests = 1; }},
    {"_CALIBRATED_TESTS 0", nullptr, none},
    {"_calibrated_tests 2", "_calibrated_tests", none},
    {"_calibrated_tests -1", "_calibrated_tests", none},
};

// Each row runs alone on a new record, and then the whole record is compared, so a value stored in
// the wrong field is caught as well. "_critical_distance 10" must give no message and a distance
// of 10; "_critical_distance 9.999" must give the message and leave the defaults.
TEST(SettingsRead, RangeEdges) {
    for (const range_case& c : range_cases) {
        SCOPED_TRACE(c.text);
        settings got;
        const std::string message = read_text(c.text, got);
        if (c.message == nullptr) {
            EXPECT_EQ(message, "");
        } else {
            std::string want = message_for(c.message);
            // The two display switches have no final "!".
            if (std::string(c.message) == "_show_F_value" || std::string(c.message) == "_show_all_peaks") {
                // Drops the last character, so the expected text ends in "config file" instead of
                // "config file!".
                want.pop_back();
            }
            EXPECT_EQ(message, want);
        }
        // The expected record is built from the defaults plus the row's single change. For a
        // rejected row that change is `none`, so a value stored before its range check would show
        // up here.
        settings want;
        c.apply(want);
        expect_same(got, want);
    }
}

// A key whose value is absent, malformed or too large gets the same message as one out of range.
// "_walk_speed\n# 2\n" shows that a number inside a comment is not taken as the value, and "1e999"
// is too large for a double.
TEST(SettingsRead, UnreadableValueThrowsTheKeyMessage) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"_SL_QTL abc", "_SL_QTL"},
        {"_SL_QTL #0.02", "_SL_QTL"},      // a word that begins with '#' is no number
        {"_max_decimal", "_max_decimal"},  // the value is missing at the end of the file
        {"_walk_speed\n# 2\n", "_walk_speed"},
        {"_permutation_times .5", "_permutation_times"},
        {"_Gibbs_sample_size 99999999999", "_Gibbs_sample_size"},  // does not fit an int
        {"_critical_distance 1e999", "_critical_distance"},
        {"_test_window nan", "_test_window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings got;
        EXPECT_EQ(read_text(c.text, got), message_for(c.key));
        // The failed read must leave no trace, not even a zero or a clamped limit in the field. A
        // stored NaN would fail here too, since it equals nothing.
        expect_same(got, settings{});
    }
}

// Reading is not all or nothing: values are stored as they come and the first bad one ends the
// read. Here 0.02 and 7 are kept, "x" throws, and "_filter_window 20" after it is not reached.
TEST(SettingsRead, ValuesBeforeAFailureStayAndTheFailedKeyKeepsItsValue) {
    settings got;
    EXPECT_EQ(read_text("_SL_QTL 0.02 _max_decimal 7 _walk_speed x _filter_window 20", got),
              message_for("_walk_speed"));
    // _filter_window is left at its default on purpose: a reader that went on after the failure
    // would have put 20 there.
    settings want;
    want._SL_QTL = 0.02;
    want._max_decimal = 7;
    expect_same(got, want);
}

TEST(SettingsRead, IntegerFieldTakesAWholeNumberWithAPointAndRefusesAFraction) {
    settings got;
    // Starts away from the default, so that the 1 found below can only have come from reading
    // "1.0".
    got._map_epistasis = 0;
    // A whole number written with a point is that number.
    EXPECT_EQ(read_text("_map_epistasis 1.0 _max_decimal 3. _critical_marker_number 2.000", got), "");
    EXPECT_EQ(got._map_epistasis, 1);
    // "3." has a point with no digit after it and still counts as the whole number 3.
    EXPECT_EQ(got._max_decimal, 3);
    EXPECT_EQ(got._critical_marker_number, 2);
    // A fraction or an exponent would be cut to another number: refused.
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"_Gibbs_sample_size 1000.9", "_Gibbs_sample_size"}, {"_max_decimal 3.7", "_max_decimal"},
        {"_permutation_times 100.05", "_permutation_times"}, {"_Gibbs_sample_size 2e4", "_Gibbs_sample_size"},
        {"_map_epistasis 1.0e1", "_map_epistasis"},
    };
    // Most of these would pass the range check once cut: 1000.9 to 1000, 3.7 to 3, 100.05 to 100,
    // and 1.0e1 to 1. So the refusal has to come from the notation itself. "2e4" is refused
    // although 20000 lies within the accepted sizes, because integer fields take no exponent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings s;
        EXPECT_EQ(read_text(c.text, s), message_for(c.key));
        expect_same(s, settings{});
    }
}

// The texts are chosen so that a broken rule throws rather than passing quietly. The commented-out
// values 0.2, 0 and 99 are out of range for their keys, and so is the 0.5 after "_SL_QTLX", which
// would be refused if a key matched as a mere prefix.
TEST(SettingsRead, CommentAndCaseRules) {
    const struct {
        const char* text;
        void (*apply)(settings& s);
    } cases[] = {
        // A word starting with '#' skips the rest of its line, key and value too.
        {"# _SL_QTL 0.2\n_SL_QTL 0.03\n", [](settings& s) { s._SL_QTL = 0.03; }},
        {"#_SL_QTL 0.2\n", none},
        {"_SL_QTL 0.02 # _walk_speed 0\n_walk_speed 2\n",
         [](settings& s) {
             // Both fields change: the comment ends with its line, so the _walk_speed on the next
             // line is read again.
             s._SL_QTL = 0.02;
             s._walk_speed = 2;
         }},
        {"   #\t_max_decimal 99 \r\n_max_decimal 6", [](settings& s) { s._max_decimal = 6; }},
        // A '#' inside a word starts nothing.
        {"x#y _SL_QTL 0.02", [](settings& s) { s._SL_QTL = 0.02; }},
        // Keys match ignoring letter case, and only as whole words.
        {"_sl_qtl 0.07 _Permutation_times 300 _2d_SCAN 0 _gibbs_SAMPLE_size 0",
         [](settings& s) {
             // Four pairs on one line: line breaks matter for ending comments, not for separating
             // one key from the next.
             s._SL_QTL = 0.07;
             s._permutation_times = 300;
             s._2D_scan = 0;
             s._Gibbs_sample_size = 0;
         }},
        {"_SL_QTLX 0.5 _SL_QTL; 0.5 _SL_QT 0.5", none},
        // Other words are skipped, including the value written after _map_function.
        {"Configuration for QTL Mapping _map_function 7 _critical_distance 75",
         [](settings& s) { s._critical_distance = 75; }},
        // The last value of a repeated key wins.
        {"_SL_effect 0.01\n_SL_effect 0.08\n", [](settings& s) { s._SL_effect = 0.08; }},
        // An empty text changes nothing.
        {"", none},
        {" \n\t\n", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings got;
        // No row may throw. Unknown words are passed over silently here because read_text gives
        // the reader no stream for warnings.
        EXPECT_EQ(read_text(c.text, got), "");
        settings want;
        c.apply(want);
        expect_same(got, want);
    }
}

TEST(SettingsWrite, DefaultTextByteForByte) {
    std::ostringstream out;
    // The comparison covers the whole text, so a change in a comment line, the order of the keys,
    // the spacing or the number format fails here. Such a change needs expected_default_file
    // updated with it.
    write_settings(out, settings{});
    EXPECT_EQ(out.str(), expected_default_file);
}

// The calibrated tests are read when a file has the key; the default file
// does not write it (the file is that of the default analysis).
TEST(SettingsWrite, CalibratedTestsAreNoKeyOfTheDefaultFile) {
    settings s;
    // Set away from its default, so a writer that leaves the key out just while it is at the
    // default would be caught too.
    s._calibrated_tests = 1;
    std::ostringstream out;
    write_settings(out, s);
    // Searches for a fragment instead of the full key, so a mention in a comment line of the file
    // counts as well.
    EXPECT_EQ(out.str().find("calibrated"), std::string::npos);
    settings got;
    EXPECT_EQ(read_text("_Calibrated_Tests 1", got), "");
    EXPECT_EQ(got._calibrated_tests, 1);
    std::ostringstream warnings;
    // The last "s" of the key is missing. The reader passes over the word and its value without
    // throwing, and reports the nearest key it knows.
    std::istringstream in("_calibrated_test 1\n");
    // The third argument is the name put in front of each warning, and the fourth is the stream
    // that receives them. Nothing is opened under that name here, as the text comes from `in`.
    read_settings(in, got, "harrowvine.conf", &warnings);
    EXPECT_EQ(warnings.str(),
              "harrowvine.conf: unknown key \"_calibrated_test\" (did you mean \"_calibrated_tests\"?), ignored\n");
}

// The value of key `k` in `s`, as a number.
double value_of(const settings& s, const settings_key& k) {
    // A key points at either a double member (`real`) or an int member (`whole`). When `real` is
    // null, `whole` is used without a check, so a table entry must set one of them. An int
    // converts to double without loss, so the values can be compared with ==.
    return k.real != nullptr ? s.*k.real : static_cast<double>(s.*k.whole);
}

// Every key the reader reads, set away from its default (to an end of its
// range) in a file, is written by the default file with the record's value
// and read back from it as the same value; a key the default file does not
// write is read back at its default. Every other key keeps its default.
TEST(SettingsKeys, EveryKeyRoundTripsThroughTheDefaultFileAndTheReader) {
    int read_keys = 0;
    for (const settings_key& k : settings_keys()) {
        if (!k.read) continue;
        ++read_keys;
        // Takes the upper end unless that is the default, and then the lower end.
        // _permutation_times with default 1000 and range end 5000 gets 5000; a switch with default
        // 1 gets 0. The value is therefore a change that the reader accepts.
        const double v = k.default_value != k.high ? k.high : k.low;
        std::ostringstream text;
        // The stream prints at most six significant digits, so the range ends must survive that
        // for the exact comparison below. 50000 prints as "50000"; an end of 1000000 would print
        // as "1e+06", which an integer field refuses.
        text << k.key << ' ' << v;
        settings s;
        // ASSERT ends the test at once, since the round trip below means nothing if the value was
        // never stored.
        ASSERT_EQ(read_text(text.str(), s), "") << text.str();
        ASSERT_EQ(value_of(s, k), v) << text.str();
        std::ostringstream file;
        write_settings(file, s);
        settings back;
        ASSERT_EQ(read_text(file.str(), back), "") << k.key;
        std::vector<std::pair<std::string, std::string>> want = setting_values(s);
        // A null comment marks a key that the default file does not write. The changed value is
        // then lost on the way through the file, so the record read back is expected to equal the
        // defaults.
        if (k.comment == nullptr) {
            EXPECT_EQ(file.str().find(k.key), std::string::npos) << k.key;
            want = setting_values(settings{});
        }
        EXPECT_EQ(setting_values(back), want) << k.key;
    }
    // The keys of the record (and the run record): the 20 of the default
    // file and the calibrated tests.
    EXPECT_EQ(read_keys, 21);
    EXPECT_EQ(setting_values(settings{}).size(), 21u);
}

// A word one letter longer than a key the reader reads is reported as
// unknown, with that key as the suggestion; a key the default file writes for
// information only is no unknown word (and a word beside it is one).
TEST(SettingsKeys, AWordBesideAKeyIsReportedWithThatKey) {
    // Runs the reader on a new record and returns just its warnings; the values it stores are
    // thrown away.
    const auto warnings_of = [](const std::string& text) {
        std::istringstream in(text);
        std::ostringstream warnings;
        settings s;
        read_settings(in, s, "harrowvine.conf", &warnings);
        return warnings.str();
    };
    for (const settings_key& k : settings_keys()) {
        // For the key _SL_QTL the word is "_SL_QTLx", and the expected line names that word and
        // suggests "_SL_QTL".
        const std::string word = std::string(k.key) + "x";
        const std::string report = "harrowvine.conf: unknown key \"" + word + "\" (did you mean \"";
        if (k.read) {
            EXPECT_EQ(warnings_of(word + " 1\n"), report + k.key + "\"?), ignored\n");
        } else {
            EXPECT_EQ(warnings_of(std::string(k.key) + " 1\n"), "") << k.key;
            // rfind with position 0 tests whether the text starts with `report`. The suggested key
            // itself is left open here, because the key beside the word is not one the reader
            // reads.
            EXPECT_EQ(warnings_of(word + " 1\n").rfind(report, 0), 0u) << word;
        }
    }
}

TEST(SettingsWrite, DefaultTextReadBackGivesEveryDefault) {
    // Starts from changed values, so if the file lacked one of those keys the changed value would
    // remain and the comparison would show it. Starting from the defaults would hide that.
    settings got = all_changed();
    EXPECT_EQ(read_text(expected_default_file, got), "");
    settings want;
    expect_same(got, want);
}

TEST(SettingsWrite, WritesTheRecordValuesInDefaultNotation) {
    settings s;
    s._critical_distance = 62.5;
    s._walk_speed = 0.123456789;
    s._max_decimal = 7;
    std::ostringstream out;
    out.precision(2);  // the caller's stream state does not change the file
    // With these settings taken over from the caller, 62.5 would come out as 62.50 and 0.123456789
    // as 0.12.
    out.setf(std::ios::fixed);
    write_settings(out, s);
    const std::string text = out.str();
    // The line breaks on both sides make the search match a complete line; without the last one,
    // "62.5" would also be found in "62.51".
    EXPECT_NE(text.find("\n_critical_distance 62.5\n"), std::string::npos);
    // Numbers are written with six significant digits, so 0.123456789 becomes 0.123457. A record
    // with finer values does not come back exactly from the file.
    EXPECT_NE(text.find("\n_walk_speed 0.123457\n"), std::string::npos);
    EXPECT_NE(text.find("\n_max_decimal 7\n"), std::string::npos);
    // This line does not come from the record: the key is written for information, and the reader
    // skips it.
    EXPECT_NE(text.find("\n_map_function 1\n"), std::string::npos);
    EXPECT_NE(text.find("\n_SL_QTL 0.05\n"), std::string::npos);
}

// Field-by-field comparison of the mapping options.
void expect_same(const mapping_options& got, const mapping_options& want) {
    EXPECT_EQ(got.SL_marker, want.SL_marker);
    EXPECT_EQ(got.test_window, want.test_window);
    EXPECT_EQ(got.scan_2d, want.scan_2d);
    EXPECT_EQ(got.walk_speed, want.walk_speed);
    EXPECT_EQ(got.filter_window, want.filter_window);
    EXPECT_EQ(got.SL_QTL, want.SL_QTL);
    // Method and count are compared separately. Two choices with the same method but different
    // stored counts differ here, even where the method makes no use of the count.
    EXPECT_EQ(got.thresholds.method, want.thresholds.method);
    EXPECT_EQ(got.thresholds.permutation_times, want.thresholds.permutation_times);
    EXPECT_EQ(got.effects.method, want.effects.method);
    EXPECT_EQ(got.effects.Gibbs_sample_size, want.effects.Gibbs_sample_size);
    EXPECT_EQ(got.SL_effect, want.SL_effect);
    EXPECT_EQ(got.show_all_peaks, want.show_all_peaks);
    EXPECT_EQ(got.max_decimal, want.max_decimal);
    EXPECT_EQ(got.superior_genotype_prediction, want.superior_genotype_prediction);
    EXPECT_EQ(got.calibrated_tests, want.calibrated_tests);
}

// The numbers of the file stand for named choices: 0 permutations for the
// false discovery rate, a Gibbs sample size of 0 for the jackknife; any other
// accepted number for permutation thresholds or the Gibbs sampler of that
// size. The choices give their numbers back.
TEST(MappingOptions, NumbersOfTheFileGiveTheNamedChoicesAndBack) {
    // One row gives the text of a file and the choices it must lead to. The empty text in the last
    // row checks the defaults: permutation thresholds with 1000 permutations and the Gibbs sampler
    // with size 20000.
    struct choice_case {
        const char* text;
        threshold_method thresholds;
        int permutations;
        resampling effects;
        int sample_size;
    };
    const choice_case cases[] = {
        {"_permutation_times 0 _Gibbs_sample_size 0", threshold_method::false_discovery_rate, 0, resampling::jackknife,
         0},
        {"_permutation_times 100 _Gibbs_sample_size 1000", threshold_method::permutation, 100, resampling::gibbs, 1000},
        {"_Permutation_times 5000 _Gibbs_sample_size 50000", threshold_method::permutation, 5000, resampling::gibbs,
         50000},
        {"_permutation_times 0 _Gibbs_sample_size 2000", threshold_method::false_discovery_rate, 0, resampling::gibbs,
         2000},
        {"", threshold_method::permutation, 1000, resampling::gibbs, 20000},
    };
    for (const choice_case& c : cases) {
        settings s;
        ASSERT_EQ(read_text(c.text, s), "") << c.text;
        // The first and fourth rows set the two numbers independently: 0 permutations go with the
        // jackknife in one and with a Gibbs size of 2000 in the other, so neither choice may
        // depend on the other.
        const mapping_options o = mapping_options_of(s);
        EXPECT_EQ(o.thresholds.method, c.thresholds) << c.text;
        EXPECT_EQ(o.thresholds.permutations(), c.permutations) << c.text;
        EXPECT_EQ(o.effects.method, c.effects) << c.text;
        // The sample size is looked at for the Gibbs sampler alone, so the test does not fix what
        // a jackknife choice stores there. Its way back to 0 is checked through
        // Gibbs_sample_size_of below.
        if (c.effects == resampling::gibbs) {
            EXPECT_EQ(o.effects.Gibbs_sample_size, c.sample_size) << c.text;
        }
        // The way back must give the number of the file: 0 becomes the false discovery rate and
        // then 0 again, 100 becomes permutation thresholds and then 100.
        EXPECT_EQ(permutation_times_of(o.thresholds), s._permutation_times) << c.text;
        EXPECT_EQ(Gibbs_sample_size_of(o.effects), s._Gibbs_sample_size) << c.text;
        // The same round trip through the single converters, without mapping_options_of in
        // between, which tells a wrong converter from a wrong assignment of fields.
        EXPECT_EQ(permutation_times_of(threshold_choice_of(s._permutation_times)), s._permutation_times);
        EXPECT_EQ(Gibbs_sample_size_of(resampling_choice_of(s._Gibbs_sample_size)), s._Gibbs_sample_size);
    }
}

// Options built without a settings file must mean the same analysis as default settings. A default
// changed on one side alone fails here.
TEST(MappingOptions, DefaultsAreThoseOfTheSettings) { expect_same(mapping_options_of(settings{}), mapping_options{}); }

TEST(MappingOptions, EveryKeyOfAFileReachesItsField) {
    // Every value away from its default and from the others of its type.
    settings s;
    // The three levels 0.01, 0.02 and 0.03 differ from one another, so two of them swapped in
    // mapping_options_of would show up.
    EXPECT_EQ(read_text("_SL_marker 0.01 _test_window 12 _2D_scan 0 _walk_speed 2.5 _filter_window 7 "
                        "_SL_QTL 0.02 _permutation_times 300 _Gibbs_sample_size 0 _SL_effect 0.03 "
                        "_show_all_peaks 1 _max_decimal 6 _superior_genotype_prediction 0 _calibrated_tests 1",
                        s),
              "");
    mapping_options want;
    want.SL_marker = 0.01;
    want.test_window = 12;
    // The integer switches of the file turn into bool in the options: 0 gives false and 1 gives
    // true.
    want.scan_2d = false;
    want.walk_speed = 2.5;
    want.filter_window = 7;
    want.SL_QTL = 0.02;
    want.thresholds = threshold_choice::permutation(300);
    want.effects = resampling_choice::jackknife();
    want.SL_effect = 0.03;
    want.show_all_peaks = true;
    want.max_decimal = 6;
    want.superior_genotype_prediction = false;
    want.calibrated_tests = true;
    expect_same(mapping_options_of(s), want);
}

// load_settings and write_default_settings work on the current directory.
class SettingsFile : public testing::Test {
protected:
    // Members are initialised in the order of their declaration, so dir_ must stay declared before
    // cwd_, which is built from it. The tests rely on both: they load by bare file name and check
    // the result under dir_.
    SettingsFile() : dir_(scratch_dir()), cwd_(dir_) {}
    fs::path dir_;
    working_dir cwd_;
};

TEST_F(SettingsFile, MissingFileIsWrittenWithDefaults) {
    settings s;
    s._SL_QTL = 0.09;  // left from an earlier load
    // The return value tells whether the file had to be written: true here, false on the second
    // load, when the file exists.
    EXPECT_TRUE(load_settings(s));
    // The 0.09 is gone, so a load puts the record back to its defaults even when there was no file
    // to read.
    expect_same(s, settings{});
    EXPECT_EQ(read_file(dir_ / "harrowvine.conf"), expected_default_file);
    // Loading again reads the written file and gives the same record.
    EXPECT_FALSE(load_settings(s));
    expect_same(s, settings{});
}

// An empty file counts as present, unlike a missing one: the load returns false, and the file
// keeps its zero bytes instead of being filled with the default text.
TEST_F(SettingsFile, EmptyFileGivesDefaultsAndIsNotRewritten) {
    write_file(dir_ / "harrowvine.conf", "");
    settings s;
    EXPECT_FALSE(load_settings(s));
    expect_same(s, settings{});
    EXPECT_EQ(read_file(dir_ / "harrowvine.conf"), "");
}

TEST_F(SettingsFile, ExistingFileIsReadOverTheDefaults) {
    // Lines end in "\r\n"; the carriage return must count as white space and not as part of the
    // value "0" or "0.01".
    write_file(dir_ / "harrowvine.conf", "_map_epistasis 0\r\n_SL_QTL 0.01\r\n");
    settings s;
    // Must be back at its default after the load, since the file does not name this key. Values
    // from an earlier load are not carried over.
    s._walk_speed = 3;
    EXPECT_FALSE(load_settings(s));  // read, not written
    settings want;
    want._map_epistasis = 0;
    want._SL_QTL = 0.01;
    expect_same(s, want);
}

TEST_F(SettingsFile, BadValueInTheFileThrows) {
    write_file(dir_ / "harrowvine.conf", "_map_epistasis 0\n_show_all_peaks 3\n");
    settings s;
    try {
        load_settings(s);
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below sees just what load_settings throws.
        FAIL() << "no message thrown";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Invalid option after \"_show_all_peaks\" in the config file");
    }
    // The key before the bad one has been stored already, so a caller that catches the message
    // holds a partly read record.
    EXPECT_EQ(s._map_epistasis, 0);
}

TEST_F(SettingsFile, NamedFileIsReadOverTheDefaultsAndMustExist) {
    write_file(dir_ / "light.conf", "_SL_QTL 0.01\n");
    settings s;
    s._walk_speed = 3;  // left from an earlier load
    load_settings_file("light.conf", s);
    settings want;
    want._SL_QTL = 0.01;
    expect_same(s, want);
    try {
        // A file asked for by name is an error when missing, whereas load_settings writes its own
        // default file in that case.
        load_settings_file("missing.conf", s);
        FAIL() << "no message thrown";
    } catch (const std::string& message) {
        // This message arrives as a std::string, because it contains the file name. A handler for
        // const std::string& does not catch a const char*, so the type thrown is part of what is
        // tested.
        EXPECT_EQ(message, "Can not open the settings file \"missing.conf\"!");
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing.conf"));
    // Loading a named file must not create the default file as a side effect.
    EXPECT_FALSE(fs::exists(dir_ / "harrowvine.conf"));
}

TEST_F(SettingsFile, FileThatCannotBeCreatedThrows) {
    // A link into a missing directory: not readable, and not creatable even by root.
    fs::create_symlink("no-such-dir/harrowvine.conf", dir_ / "harrowvine.conf");
    settings s;
    try {
        load_settings(s);
        FAIL() << "no message thrown";
    } catch (const char* message) {
        EXPECT_STREQ(message, "Can not create the configuration file \"harrowvine.conf\"!");
    }
}

// The message thrown by `load` (either kind), or "" when none.
template <typename Load>
std::string thrown_by(Load load) {
    // Both kinds of message are turned into one string, so a test can compare the text without
    // knowing the type thrown. An exception of another type passes through, and gtest reports it
    // as a failure of the test.
    try {
        load();
    } catch (const char* message) {
        return message;
    } catch (const std::string& message) {
        return message;
    }
    return "";
}

TEST_F(SettingsFile, AFolderOrAFileThatIsNoTextIsRefusedAndLeftAsItIs) {
    const struct {
        const char* what;
        bool folder;
        // A std::string, since the bytes of the NUL row go on past the first NUL. Its length of 16
        // is given by hand: 12 for "_SL_QTL 0.01", three control bytes, and the closing NUL of the
        // literal.
        std::string text;
        const char* message;
    } cases[] = {
        {"folder", true, "", "is a folder!"},
        {"NUL byte", false, std::string("_SL_QTL 0.01\0\x01\x02", 16), "is not a text file!"},
        {"control bytes", false, "\x1f\x8b\x08\x00 compressed", "is not a text file!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have left a folder under this name, which would keep write_file from
        // making a file there; remove_all takes away files and folders alike.
        fs::remove_all(dir_ / "harrowvine.conf");
        fs::remove_all(dir_ / "other.conf");
        if (c.folder) {
            fs::create_directories(dir_ / "harrowvine.conf");
            fs::create_directories(dir_ / "other.conf");
        } else {
            write_file(dir_ / "harrowvine.conf", c.text);
            write_file(dir_ / "other.conf", c.text);
        }
        settings s;
        // Both loaders must refuse the same content with the same wording; just the file name in
        // the message differs.
        EXPECT_EQ(thrown_by([&] { load_settings(s); }),
                  std::string("The settings file \"harrowvine.conf\" ") + c.message);
        EXPECT_EQ(thrown_by([&] { load_settings_file("other.conf", s); }),
                  std::string("The settings file \"other.conf\" ") + c.message);
        if (!c.folder) {
            // Refusing must not turn into replacing the file with defaults: the bytes on disk have
            // to be the ones put there.
            EXPECT_EQ(read_file(dir_ / "harrowvine.conf"), c.text);
        }
        EXPECT_EQ(c.folder, fs::is_directory(dir_ / "harrowvine.conf"));
    }
}

TEST(SettingsProgram, AFileThatCannotBeReadIsNeverWrittenOver) {
    // Through the program; root reads any file, so as root it runs as the
    // user nobody.
    std::string as_user;
    if (geteuid() == 0) {
        if (!hv_test::have_program("setpriv")) GTEST_SKIP() << "run as root without setpriv to run as another user";
        // This is put in front of the command line. For an ordinary user it stays empty and the
        // program runs directly.
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work);
    // The other user must be able to create files here; otherwise the directory listing at the end
    // would prove nothing about what the program leaves behind.
    fs::permissions(work, fs::perms::all);
    write_file(work / "harrowvine.conf", "_SL_QTL 0.01\n");
    // Writable but not readable: opening the file for writing would succeed, so if the program
    // took "cannot read" for "missing", the defaults would replace the user's settings.
    fs::permissions(work / "harrowvine.conf", fs::perms::owner_write | fs::perms::others_write);
    if (geteuid() == 0) fs::permissions(work / "harrowvine.conf", fs::perms::owner_write);
    // The && keeps chown from being called by an ordinary user, who already owns the file. As root
    // the file goes to the user that the program will run as, so the owner's write permission
    // applies to it.
    if (geteuid() == 0 && chown((work / "harrowvine.conf").c_str(), 65534, 65534) != 0) GTEST_SKIP() << "chown failed";
    const run_result r = hv_test::run_program(
        work, as_user + hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed") + " map.txt data.txt r.txt");
    // Read permission has to come back before the content can be compared below.
    fs::permissions(work / "harrowvine.conf", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Can not read the settings file \"harrowvine.conf\"!\n");
    EXPECT_EQ(read_file(work / "harrowvine.conf"), "_SL_QTL 0.01\n");
    std::vector<std::string> names;
    // Lists the whole folder, so a temporary file or a half-written result would be noticed too.
    for (const auto& e : fs::directory_iterator(work)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"harrowvine.conf"});
}

TEST(SettingsProgram, AFolderOrAnEmptyFileGivenWithConfig) {
    const std::string seed = hv_test::quoted(std::string(HV_BINARY_DIR) + "/harrowvine-seed");
    const fs::path work = scratch_dir() / "work";
    fs::create_directories(work / "conf.d");
    const run_result folder = hv_test::run_program(work, seed + " --config conf.d map.txt data.txt r.txt");
    EXPECT_EQ(folder.status, 255);
    EXPECT_EQ(folder.out, "The settings file \"conf.d\" is a folder!\n");
    // With --config the program does not fall back to the default file, nor does it write one.
    EXPECT_FALSE(fs::exists(work / "harrowvine.conf"));
    EXPECT_TRUE(fs::is_empty(work / "conf.d"));
    // An empty file is read (every setting at its default) with a note.
    write_file(work / "empty.conf", "");
    const run_result empty = hv_test::run_program(work, seed + " --config empty.conf map.txt data.txt r.txt");
    EXPECT_EQ(empty.status, 255);  // there is no map file
    // Compares just the start of the error output, because the message about the missing map may
    // follow. The note must come first.
    EXPECT_EQ(empty.err.rfind("empty.conf: NOTE: the settings file sets no key; every setting is at its default\n", 0),
              0u)
        << empty.err;
    EXPECT_EQ(read_file(work / "empty.conf"), "");
}

TEST_F(SettingsFile, ANamedFileThatSetsNoKeyIsReadWithANote) {
    // The second text has a comment and _map_function, a key written for information that sets no
    // field, so it counts as setting nothing, like the empty text.
    for (const char* text : {"", "# only a comment\n_map_function 1\n"}) {
        SCOPED_TRACE(text);
        write_file(dir_ / "empty.conf", text);
        settings s;
        s._SL_QTL = 0.01;
        std::ostringstream notes;
        load_settings_file("empty.conf", s, &notes);
        expect_same(s, settings{});
        EXPECT_EQ(notes.str(), "empty.conf: NOTE: the settings file sets no key; every setting is at its default\n");
    }
    // One key that is read is enough to keep the note away.
    write_file(dir_ / "one.conf", "_SL_QTL 0.01\n");
    settings s;
    std::ostringstream notes;
    load_settings_file("one.conf", s, &notes);
    EXPECT_EQ(notes.str(), "");
}

TEST_F(SettingsFile, WriteDefaultSettingsEmptiesAnExistingFile) {
    // The old content is long, so a write that did not cut the file first would leave x characters
    // after a shorter text.
    write_file(dir_ / "harrowvine.conf", std::string(10000, 'x'));
    write_default_settings();
    EXPECT_EQ(read_file(dir_ / "harrowvine.conf"), expected_default_file);
}

}  // namespace
