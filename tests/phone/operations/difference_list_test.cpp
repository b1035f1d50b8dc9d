#include "phone/operations/difference_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone/operations/outcome_text.h"

namespace type7402 {
namespace {

std::vector<std::string> Lines(const CompareVerdicts& verdicts) {
  std::vector<std::string> lines;
  for (const CompareDifference& byte : verdicts.differences) lines.push_back(DifferenceLine(byte));
  return lines;
}

TEST(DifferenceList, EveryDifferingByteInTheOrderOfTheAreas) {
  MemoryImage memory;
  MemoryImage telephone;
  memory.customerData[0] = kCountryRecordInUse;  // record 0 used in memory only
  telephone.customerData[0] = kCountryRecordInUse;
  telephone.customerData[5] = 0x3F;
  telephone.customerData[76] = 0x01;
  telephone.countryData[0][137] = 0xA0;
  telephone.customerData[7] = kCountryRecordInUse;  // record 3 used by the telephone alone
  telephone.countryData[3][1] = 0x02;
  memory.alternativeTexts[719] = 0x41;  // the telephone's blank is 10

  const CompareVerdicts verdicts = CompareImages(memory, telephone, kCompareAreas);
  EXPECT_EQ(Lines(verdicts), (std::vector<std::string>{
                                 "Customer Data byte 5: memory 00, telephone 3F",
                                 "Customer Data byte 7: memory 00, telephone 0C",
                                 "Customer Data byte 76: memory 00, telephone 01",
                                 "Country record 1 byte 137: memory 00, telephone A0",
                                 "Country record 4 byte 1: memory 00, telephone 02",
                                 "Alter. Texts byte 719: memory 41, telephone 10",
                             }));
  EXPECT_EQ(verdicts.customerData, false);
  EXPECT_EQ(verdicts.countryData, false);
  EXPECT_EQ(verdicts.alternativeTexts, false);
  // The status line's first difference is the list's first, with the count.
  ASSERT_TRUE(verdicts.difference);
  EXPECT_EQ(DifferenceOutcome(*verdicts.difference),
            "Customer Data byte 5: memory 00, telephone 3F; 6 bytes differ");

  const CompareVerdicts texts = CompareImages(memory, telephone, {kAreaAlternativeTexts});
  EXPECT_EQ(Lines(texts),
            (std::vector<std::string>{"Alter. Texts byte 719: memory 41, telephone 10"}));
  EXPECT_FALSE(texts.customerData.has_value());
}

TEST(DifferenceList, BytesTheTelephoneNeverSentAreListedWithoutValue) {
  CompareVerdicts verdicts;
  const std::vector<std::uint8_t> memory = {1, 2, 3, 4};
  const std::vector<std::uint8_t> received = {1, 9};
  AddDifferences(memory, received, received.size(), 0, OperationArea::kAlternativeTexts,
                 std::nullopt, verdicts);
  EXPECT_EQ(Lines(verdicts), (std::vector<std::string>{
                                 "Alter. Texts byte 1: memory 02, telephone 09",
                                 "Alter. Texts byte 2: memory 03, telephone --",
                                 "Alter. Texts byte 3: memory 04, telephone --",
                             }));
  EXPECT_EQ(DifferenceLine(verdicts.differences[0], "first", "second"),
            "Alter. Texts byte 1: first 02, second 09");
}

TEST(DifferenceList, EqualImagesHaveNoLine) {
  MemoryImage a;
  MemoryImage b;
  const CompareVerdicts verdicts = CompareImages(a, b, kCompareAreas);
  EXPECT_TRUE(verdicts.differences.empty());
  EXPECT_FALSE(verdicts.difference);
  EXPECT_EQ(verdicts.customerData, true);
  EXPECT_EQ(verdicts.countryData, true);
  EXPECT_EQ(verdicts.alternativeTexts, true);
}

}  // namespace
}  // namespace type7402
