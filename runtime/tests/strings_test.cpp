#include <gtest/gtest.h>

#include <QString>
#include <cstddef>
#include <vector>

#include "forms/strings/strings.hpp"

namespace {

using forms::Text;
using forms::strings::lf_position;
using forms::strings::text_position;
using forms::strings::to_lf_text;

struct Breaks {
  Text model;
  const char16_t* lf;
};

class LfText : public ::testing::TestWithParam<Breaks> {};

TEST_P(LfText, EveryBreakIsOneLf) {
  EXPECT_EQ(to_lf_text(GetParam().model), QString::fromUtf16(GetParam().lf));
}

// Every position of the model's text goes to the LF text and back to itself, but the one between
// the CR and the LF of a pair, which stands before the break; the end is the LF text's end.
TEST_P(LfText, PositionsGoAndComeBack) {
  const Text& text = GetParam().model;
  const QString lf = to_lf_text(text);
  for (std::size_t at = 0; at <= text.size(); ++at) {
    const bool mid_pair = at > 0 && at < text.size() && text[at - 1] == u'\r' && text[at] == u'\n';
    const qsizetype shown = lf_position(text, at);
    ASSERT_LE(shown, lf.size()) << at;
    EXPECT_EQ(text_position(text, shown), mid_pair ? at - 1 : at) << at;
  }
  EXPECT_EQ(lf_position(text, text.size()), lf.size());
  EXPECT_EQ(lf_position(text, text.size() + 5), lf.size());
  EXPECT_EQ(text_position(text, lf.size() + 5), text.size());
}

INSTANTIATE_TEST_SUITE_P(Texts, LfText,
                         ::testing::Values(Breaks{u"", u""}, Breaks{u"abc", u"abc"},
                                           Breaks{u"a\r\nb", u"a\nb"}, Breaks{u"a\rb", u"a\nb"},
                                           Breaks{u"a\nb", u"a\nb"},
                                           Breaks{u"a\u2028b\u2029", u"a\nb\n"},
                                           Breaks{u"\r\r\n\n", u"\n\n\n"}, Breaks{u"x\r", u"x\n"},
                                           Breaks{u"\r\n\r\n", u"\n\n"}));

TEST(LfPosition, CountsAPairOnce) {
  const Text text = u"a\r\nb\r\n";
  std::vector<qsizetype> shown;
  for (std::size_t at = 0; at <= text.size(); ++at)
    shown.push_back(lf_position(text, at));
  EXPECT_EQ(shown, (std::vector<qsizetype>{0, 1, 1, 2, 3, 3, 4}));
}

}  // namespace
