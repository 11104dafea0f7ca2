// The number conversions whose failures the exception dialog shows.
#include "convert.h"

#include <gtest/gtest.h>

namespace {

// LStrToInt accepts an optional sign and decimal digits spanning the whole text within int range.
// "2147483647" and "-2147483648" pass, one past either end fails, and spaces, exponents, points
// and doubled signs fail.
TEST(StrToInt, ReadsASignedRunOfDigitsOrFailsWithTheTextInTheMessage)
{
    const struct {
        const char* text;
        int value;
    } good[] = {{"0", 0}, {"00120", 120}, {"-10", -10}, {"+5", 5}, {"2147483647", 2147483647},
                {"-2147483648", -2147483647 - 1}};
    for (const auto& c : good)
        EXPECT_EQ(LStrToInt(QString::fromUtf8(c.text)), c.value) << c.text;

    const char* bad[] = {"", "-", "+", "5.5", "5.", ".", "2147483648", "-2147483649", "1 ", " 1", "1e3", "12ab", "--5"};
    for (const char* text : bad) {
        try {
            LStrToInt(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const LConvertError& e) {
            // The integer message wraps the text in two single quotes on each side, while the
            // float message uses one.
            EXPECT_EQ(std::string(e.what()), "''" + std::string(text) + "'' is not a valid integer value");
        }
    }
}

// LStrToFloat takes an optional sign and digits with at most one point, and digits may be missing
// on one side of it (".5", "12."). A lone sign or point, a comma, an exponent, a sign after digits
// or a leading space all fail.
TEST(StrToFloat, ReadsADecimalWithAPointOrFailsWithTheTextInTheMessage)
{
    const struct {
        const char* text;
        double value;
    } good[] = {{"-10.7", -10.7}, {"10.59", 10.59}, {".5", 0.5}, {"-.5", -0.5}, {"+5", 5.0}, {"12.", 12.0},
                {"0", 0.0}, {"20.05", 20.05}};
    for (const auto& c : good)
        EXPECT_DOUBLE_EQ(LStrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;

    const char* bad[] = {"", "+", "-", ".", "5-", "1+2", "5.5-", "+-5", "++5", "1.2.3", "3,5", "1e3", " 5"};
    for (const char* text : bad) {
        try {
            LStrToFloat(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const LConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not a valid floating point value");
        }
    }
}

} // namespace
