/*
 * Builds POI documents in memory as NBT, passes them to poi_chunk::decode and compares either the
 * decoded chunk or the text of the error. The helpers nest: records go into a section, sections
 * into a document, and the document into an unnamed root. One test follows an accepted document
 * field by field; the other runs a table of malformed documents through poi_error, which turns a
 * result into plain text. Both tests decode as chunk (1, -1), so the coordinates in the records
 * are chosen to fit that chunk or to miss it.
 */
#include "persistence/poi_chunk.h"

#include <gtest/gtest.h>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

NbtRoot poi_chunk_root_of(NbtTag tag) { return NbtRoot{u"", std::move(tag)}; }

// `pos` is in the order x, y, z and its length is not checked here, so a case can pass two
// coordinates and leave the refusal to the decoder.
Compound poi_chunk_record(std::vector<std::int32_t> pos, std::string_view type = "voxelmoor:bed") {
  return Compound{{"pos", NbtTag(NbtIntArray(pos))}, {"type", str(type)}};
}

// Calling put on the result appends a field even when the name is already there; the "sections
// twice" case relies on that to get a repeated key.
Compound poi_doc(Compound sections) {
  return Compound{{"DataVersion", NbtTag(testing::kDataVersion)}, {"Sections", sections}};
}

// An empty list carries the element type End, a filled one Compound; the decoder has to accept
// both.
Compound poi_section(std::vector<NbtTag> records) {
  return Compound{{"Records", list(records.empty() ? TagId::End : TagId::Compound, records)}};
}

// Chunk (1, -1) covers x 16 to 31 and z -16 to -1. Returning "ok" on success lets a wrongly
// accepted document show up as an ordinary text mismatch.
std::string poi_error(NbtTag doc, std::int32_t x = 1, std::int32_t z = -1) {
  auto r = poi_chunk::decode(poi_chunk_root_of(std::move(doc)), x, z);
  return r ? "ok" : r.error().to_string();
}

TEST(PoiChunk, DecodesSectionsAndRecords) {
  // Section 4 covers y 64 to 79, so this record sits on the section's top layer and on the lowest
  // x and z of the chunk.
  Compound with_tickets = poi_chunk_record({16, 79, -16});
  with_tickets.put("free_tickets", NbtTag(std::int64_t{2}));
  // `Valid` is given as the double 0.5 and as the byte 0: the first must read as true, so the
  // number may not be cut to an integer before it is tested.
  const NbtTag doc = poi_doc(Compound{
      {"4", Compound(poi_section({poi_chunk_record({20, 64, -1}), with_tickets})).put("Valid", NbtTag(0.5))},
      {"-1", Compound(poi_section({})).put("Valid", NbtTag(std::int8_t{0}))},
  });
  const auto chunk = poi_chunk::decode(poi_chunk_root_of(doc), 1, -1).value();
  ASSERT_EQ(chunk.sections.size(), 2u);
  // Section -1 stands second in the document but comes first here: the sections are ordered by
  // number, not by their place in the document.
  EXPECT_EQ(chunk.sections.begin()->first, -1);
  EXPECT_FALSE(chunk.sections.at(-1).valid);
  const PoiSection& s = chunk.sections.at(4);
  EXPECT_TRUE(s.valid);
  ASSERT_EQ(s.records.size(), 2u);
  // The last 0 is the ticket count, which this record leaves out; a missing free_tickets reads as
  // none.
  EXPECT_EQ(s.records[0], (PoiRecord{tarn::from_str("voxelmoor:bed"), 20, 64, -1, 0}));
  EXPECT_EQ(s.records[1].free_tickets, 2);
  EXPECT_EQ(s.records[1].y, 79);
}

TEST(PoiChunk, RefusesMalformedDocuments) {
  // Places one record in section 4, where {16, 64, -16} would be valid, so a refusal comes from
  // the one thing a case changes.
  const auto one = [](NbtTag r) { return poi_doc(Compound{{"4", poi_section({std::move(r)})}}); };
  Compound bad_tickets = poi_chunk_record({16, 64, -16});
  bad_tickets.put("free_tickets", str("1"));
  Compound twice_type = poi_chunk_record({16, 64, -16});
  twice_type.put("type", str("x"));
  struct Case {
    std::string name;
    NbtTag doc;
    std::string error;
  };
  // The table writes 5023 by hand while poi_doc takes kDataVersion, so the two have to change
  // together. "04", "+4" and "-0" are numbers in a spelling that differs from the plain one, and
  // 2147483648 is one more than a 32-bit signed integer holds. For the position cases, y 80
  // belongs to section 5 (80 / 16) and x 15 to chunk 0, one step outside section 4 and chunk 1.
  const Case cases[] = {
      {"root", NbtTag(1), "POI value must be a compound"},
      {"version twice", Compound{{"DataVersion", NbtTag(5023)}, {"DataVersion", NbtTag(5023)}},
       "duplicate POI field DataVersion"},
      {"no version", Compound{{"Sections", Compound{}}}, "POI chunk is missing integer DataVersion"},
      {"old version", Compound{{"DataVersion", NbtTag(1)}}, "unsupported POI DataVersion 1; expected 5023"},
      {"no sections", Compound{{"DataVersion", NbtTag(5023)}}, "POI chunk Sections must be a compound"},
      {"sections twice", poi_doc(Compound{}).put("Sections", Compound{}), "duplicate POI field Sections"},
      {"leading zero", poi_doc(Compound{{"04", poi_section({})}}), "noncanonical POI section coordinate"},
      {"plus", poi_doc(Compound{{"+4", poi_section({})}}), "noncanonical POI section coordinate"},
      {"minus zero", poi_doc(Compound{{"-0", poi_section({})}}), "noncanonical POI section coordinate"},
      {"letters", poi_doc(Compound{{"x", poi_section({})}}),
       "invalid POI section coordinate: invalid digit found in string"},
      {"too large", poi_doc(Compound{{"2147483648", poi_section({})}}),
       "invalid POI section coordinate: number too large to fit in target type"},
      {"section value", poi_doc(Compound{{"4", NbtTag(1)}}), "POI value must be a compound"},
      {"no records", poi_doc(Compound{{"4", Compound{}}}), "POI section Records must be a list of compounds"},
      {"records of ints", poi_doc(Compound{{"4", Compound{{"Records", list(TagId::Int, {})}}}}),
       "POI section Records must be a list of compounds"},
      {"pos missing", one(Compound{{"type", str("a")}}), "POI position must be an integer sequence"},
      {"pos strings", one(Compound{{"pos", list(TagId::String, {str("1")})}}), "POI position must contain numbers"},
      {"pos two", one(poi_chunk_record({16, 64})), "POI position must contain three coordinates"},
      {"y above section", one(poi_chunk_record({16, 80, -16})), "POI position does not match its chunk and section"},
      {"x outside chunk", one(poi_chunk_record({15, 64, -16})), "POI position does not match its chunk and section"},
      {"type number", one(Compound{{"pos", NbtTag(NbtIntArray{16, 64, -1})}, {"type", NbtTag(1)}}),
       "POI type must be a string"},
      {"type twice", one(twice_type), "duplicate POI field type"},
      {"tickets string", one(bad_tickets), "POI free_tickets must be a number"},
      {"duplicate section", poi_doc(Compound{{"4", poi_section({})}, {"4", poi_section({})}}), "duplicate POI section"},
      // A repeated section key holding the same record: the position check comes before the section check.
      {"same position in two sections",
       poi_doc(Compound{{"4", poi_section({poi_chunk_record({16, 64, -16})})}, {"4", poi_section({poi_chunk_record({16, 64, -16})})}}),
       "duplicate POI position"},
      {"duplicate position",
       poi_doc(Compound{{"4", poi_section({poi_chunk_record({16, 64, -16})})},
                        {"5", poi_section({poi_chunk_record({16, 80, -16}), poi_chunk_record({16, 64, -16})})}}),
       "POI position does not match its chunk and section"},
  };
  for (const auto& c : cases) EXPECT_EQ(poi_error(c.doc), c.error) << c.name;
  // The same position in two sections can only be reached by mislabelled coordinates, so test the
  // duplicate within and across sections of a valid layout.
  EXPECT_EQ(poi_error(poi_doc(Compound{{"4", poi_section({poi_chunk_record({16, 64, -16}), poi_chunk_record({16, 64, -16})})}})),
            "duplicate POI position");
}

}  // namespace
}  // namespace loam
