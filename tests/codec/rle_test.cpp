/*
 * Checks the run-length coding in both directions, with fixed byte tables first and generated data
 * after. Fixed cases pin down what the encoder writes and how a decoded line cuts, skips and pads.
 * Generated files then go through the decoder in blocks of several sizes, and each line must equal
 * what ReferenceDecode makes of the same bytes. The last test treats the data as one sequence
 * without line cuts: SomeStream makes it, ReadPlainly lists its positions and run starts, and
 * measuring, entering in the middle and carrying runs over line ends are held against that list.
 * Seeds are fixed, so a failing trial number can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "codec/rle.h"
#include "codec/rle_stream.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace pcxkit;

struct EncodeCase {
    const char* what;
    Bytes input;
    Bytes encoded;
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// Encodes the input, compares the bytes, then decodes them into a line of the input's length. The
// round trip also shows that the decoder stops exactly at the end of what the encoder wrote.
TEST_P(EncodeTest, EncodesAndDecodesBack) {
    const EncodeCase& c = GetParam();
    Bytes out;
    rle::EncodeSegment(c.input, out);
    EXPECT_EQ(out, c.encoded);

    // Filled with 0xAA rather than 0, so that a byte the decoder fails to write shows up even
    // where the input is zeros.
    Bytes back(c.input.size(), 0xAA);
    rle::SpanSource src(out);
    rle::DecodeLine(src, back, back.size());
    EXPECT_EQ(back, c.input);
    EXPECT_EQ(src.Remaining(), 0u);
}

// A count byte is 0xC0 plus a count of at most 63, so 100 zeros split into 63 (FF 00) and 37 (E5
// 00). With 64 zeros the one left over is a plain 00. A single byte of 0xC0 or more would read as
// a count, so C7 is written C1 C7, while 191 (BF) can still stand alone.
INSTANTIATE_TEST_SUITE_P(
    Segments, EncodeTest,
    ::testing::Values(
        EncodeCase{"run then high single", {0x05, 0x05, 0x05, 0xC7}, {0xC3, 0x05, 0xC1, 0xC7}},
        EncodeCase{"100 zeros", Bytes(100, 0), {0xFF, 0x00, 0xE5, 0x00}},
        EncodeCase{"64 zeros", Bytes(64, 0), {0xFF, 0x00, 0x00}},
        EncodeCase{"126 high bytes", Bytes(126, 0xC0), {0xFF, 0xC0, 0xFF, 0xC0}},
        EncodeCase{"low singles", {1, 2, 191}, {1, 2, 191}},
        EncodeCase{"pair of low", {7, 7}, {0xC2, 7}}, EncodeCase{"empty", {}, {}}));

// Covers the edges of one run: a count of 0 gives no bytes, BF is the highest value written bare
// and C0 the first that needs a count byte, 63 is the longest run. A count of 64 does not fit in
// the six count bits and gives no bytes either; splitting longer runs is left to EncodeSegment.
TEST(EmitRun, FollowsTheWriterRules) {
    struct Case {
        uint8_t value;
        int count;
        Bytes bytes;
    };
    const Case cases[] = {
        {0x41, 0, {}},     {0x41, 1, {0x41}},        {0xC0, 1, {0xC1, 0xC0}},
        {0xBF, 1, {0xBF}}, {0x00, 63, {0xFF, 0x00}}, {0x10, 64, {}},
    };
    for (const Case& c : cases) {
        uint8_t out[rle::kMaxRunBytes] = {};
        const int n = rle::EmitRun(c.value, c.count, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << int(c.value) << " x " << c.count;
    }
}

// The room asked for is the worst case, two bytes for each input byte, not the size the result
// turns out to have. Three bytes therefore need 6: an output of 5 is refused with 0, although the
// encoding of 1, 2, 3 takes just 3.
TEST(EncodeSegment, RefusesAnOutputThatMayBeTooSmall) {
    const Bytes in = {1, 2, 3};
    uint8_t out[5];
    EXPECT_EQ(rle::EncodeSegment(in, std::span<uint8_t>(out, 5)), 0u);
    uint8_t room[6];
    EXPECT_EQ(rle::EncodeSegment(in, std::span<uint8_t>(room, 6)), 3u);
}

// The target is how many positions the line takes from the data, and lineSize how many of them can
// be stored. Consumed counts file bytes, including the value of a run that was cut or stored
// nothing.
struct DecodeCase {
    const char* what;
    Bytes file;
    std::size_t lineSize;
    std::size_t target;
    Bytes line;  // decoded line
    std::size_t consumed;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The 0xAA fill tells zeros the decoder wrote from bytes it left alone, and the consumed count
// shows where the next line would start.
TEST_P(DecodeTest, CutsAndSkipsAsTheFileFormatSays) {
    const DecodeCase& c = GetParam();
    Bytes line(c.lineSize, 0xAA);
    rle::SpanSource src(c.file);
    rle::DecodeLine(src, line, c.target);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(c.file.size() - src.Remaining(), c.consumed);
}

// With a target of 4 and a line of 2, C4 07 stores two 7s, drops two and leaves 08 for the next
// line. Missing data read as zeros: in 01 C3 the run has no value byte, so it gives three zeros.
// Five C0 bytes make two empty pairs and a lone count byte, all consumed before the line is filled
// with zeros.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeTest,
    ::testing::Values(
        DecodeCase{"count 0 stores nothing", {0xC0, 0x41, 0x05}, 1, 1, {0x05}, 3},
        DecodeCase{"run cut at line end", {0xC5, 0x09, 0x33}, 3, 3, {9, 9, 9}, 2},
        DecodeCase{"run crosses segments", {0x01, 0xC4, 0x02, 0x03}, 6, 6, {1, 2, 2, 2, 2, 3}, 4},
        DecodeCase{"target longer than line", {0xC4, 0x07, 0x08}, 2, 4, {7, 7}, 2},
        DecodeCase{"data run out: zeros", {0xC2, 0x06}, 5, 5, {6, 6, 0, 0, 0}, 2},
        DecodeCase{"count byte last: value 0", {0x01, 0xC3}, 4, 4, {1, 0, 0, 0}, 2},
        DecodeCase{"only count-0 pairs left", {0xC0, 0xC0, 0xC0, 0xC0, 0xC0}, 3, 3, {0, 0, 0}, 5},
        DecodeCase{"empty line", {0x01}, 0, 0, {}, 0}));

// C5 09 covers five positions but the line has three, so the other two are dropped and not carried
// over. The second line starts at the next unread byte, 04.
TEST(DecodeLine, TheNextLineStartsAfterACutRun) {
    const Bytes file = {0xC5, 0x09, 0x04, 0x05, 0x06};
    rle::SpanSource src(file);
    Bytes first(3), second(3);
    rle::DecodeLine(src, first, 3);
    rle::DecodeLine(src, second, 3);
    EXPECT_EQ(first, (Bytes{9, 9, 9}));
    EXPECT_EQ(second, (Bytes{4, 5, 6}));
}

// A source that hands out the file in blocks of a fixed size, as the reader's buffer does.
TEST(DecodeLine, GivesTheSameLinesWhateverTheBlockSize) {
    // The integer division makes runs of row + 3 equal bytes, so run lengths go from 3 in the
    // first row to 8 in the last.
    Bytes picture;
    for (int row = 0; row < 6; ++row) {
        for (int i = 0; i < 200; ++i) {
            picture.push_back(static_cast<uint8_t>(i / (row + 3) * 37 + row));
        }
    }
    Bytes file;
    // Each row is encoded by itself and appended. A run joined across two rows would lose its
    // second part, since DecodeLine drops what goes past the target.
    for (int row = 0; row < 6; ++row) {
        rle::EncodeSegment(std::span<const uint8_t>(picture).subspan(row * 200, 200), file);
    }
    for (std::size_t block :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1024}}) {
        std::size_t offset = 0;
        // Hands out at most one block a call and returns 0 once the file is used up, which is how
        // the source learns that the data have ended.
        auto fill = [&](uint8_t* buffer, std::size_t capacity) {
            const std::size_t n = std::min({capacity, block, file.size() - offset});
            std::memcpy(buffer, file.data() + offset, n);
            offset += n;
            return n;
        };
        std::vector<uint8_t> buffer(1024);
        // One source serves all the rows, because bytes it has buffered but not yet used belong to
        // the rows that follow.
        rle::RefillSource source(buffer.data(), buffer.size(), fill);
        Bytes decoded(picture.size());
        for (int row = 0; row < 6; ++row) {
            rle::DecodeLine(source, std::span<uint8_t>(decoded).subspan(row * 200, 200), 200);
        }
        EXPECT_EQ(decoded, picture) << "blocks of " << block;
    }
}

// The decoding rules written out plainly, byte by byte, to check the buffered decoder against.
std::vector<Bytes> ReferenceDecode(const Bytes& file, std::size_t lines, std::size_t size,
                                   std::size_t target) {
    std::size_t at = 0;
    // Past the end this gives 0 without moving on. A count byte at the very end so gets the value
    // 0, and the loop below still finishes, as each 0 is a literal that fills one position.
    auto next = [&]() -> uint8_t { return at < file.size() ? file[at++] : 0; };
    std::vector<Bytes> out;
    for (std::size_t l = 0; l < lines; ++l) {
        Bytes line(size, 0xAA);
        std::size_t n = 0;
        while (n < target) {
            const uint8_t b = next();
            if (b >= 0xC0) {
                const uint8_t v = next();
                // The value has been read before the loop, so a count of 0 still uses up its pair.
                // Stopping at the target drops the rest of the run: C5 09 with a target of 3
                // advances n by 3, and the next line begins after the 09.
                for (int i = 0; i < b - 0xC0 && n < target; ++i, ++n) {
                    // Positions past the line are counted but not stored. When the target is below
                    // the size, the tail keeps its 0xAA, so the decoder under test must leave it
                    // untouched too.
                    if (n < size) {
                        line[n] = v;
                    }
                }
            } else {
                if (n < size) {
                    line[n] = b;
                }
                ++n;
            }
        }
        out.push_back(line);
    }
    return out;
}

TEST(DecodeLine, AgreesWithThePlainRulesOnArbitraryBytes) {
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes file(rng() % 200);
        for (uint8_t& b : file) {
            // One draw in three is forced into the count bytes, C0 to FF; the plain draws land
            // there about a quarter of the time as well.
            b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xC0 + rng() % 64 : rng());
        }
        const std::size_t size = rng() % 40;
        // Half the trials use the line size, the others an unrelated target from 0 to 49, so
        // targets shorter and longer than the line both come up, as do empty lines.
        const std::size_t target = rng() % 2 ? size : rng() % 50;
        const std::size_t lines = 1 + rng() % 6;
        const std::size_t block = 1 + rng() % 17;
        std::size_t offset = 0;
        auto fill = [&](uint8_t* buffer, std::size_t capacity) {
            const std::size_t n = std::min({capacity, block, file.size() - offset});
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer);
            offset += n;
            return n;
        };
        std::vector<uint8_t> buffer(block);
        rle::RefillSource source(buffer.data(), buffer.size(), fill);
        const std::vector<Bytes> want = ReferenceDecode(file, lines, size, target);
        for (std::size_t l = 0; l < lines; ++l) {
            Bytes line(size, 0xAA);
            rle::DecodeLine(source, line, target);
            // Lines come in order from one source, so a line that takes a byte too many or too few
            // also puts the following ones out of step.
            ASSERT_EQ(line, want[l]) << "trial " << trial << " line " << l;
        }
    }
}

// Lines long enough for the decoder's block loop, on content that puts count bytes where that
// loop has to stop: photographic rows (many single high bytes), long runs that cut at the line
// end, count-0 pairs, stretches of count bytes whose values look like count bytes, and data
// that run out mid-line, through windows that end anywhere in a block.
TEST(DecodeLine, AgreesWithThePlainRulesOnLongLines) {
    std::mt19937 rng(4242);
    auto photo = [&](std::size_t n) {
        Bytes pixels(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Climbs three levels every eight pixels with noise of 0 to 8, which keeps runs short.
            // Values reach C0 around pixel 512 and wrap at 256.
            pixels[i] = static_cast<uint8_t>(i * 3 / 8 + rng() % 9);
        }
        return pixels;
    };
    for (int trial = 0; trial < 400; ++trial) {
        const std::size_t size = 80 + rng() % 1500;
        // Target forms repeat every 4 trials and contents every 5, so any 20 trials in a row pair
        // each form with each content.
        const int form = trial % 4;
        // The shorter target takes off 1 to 79. As size is at least 80, the unsigned subtraction
        // leaves at least 1 and can't wrap.
        const std::size_t target = form == 0   ? size
                                   : form == 1 ? size + 1 + rng() % 200
                                   : form == 2 ? size - 1 - rng() % 79
                                               : size;
        const std::size_t lines = 1 + rng() % 4;
        Bytes file;
        switch (trial % 5) {
            case 0:  // encoded photographic rows, one per line
            case 1:
                for (std::size_t l = 0; l < lines; ++l) {
                    rle::EncodeSegment(photo(target), file);
                }
                break;
            case 2:  // arbitrary bytes, a third of them count bytes
                file.resize(lines * target * 3 / 2);
                for (uint8_t& b : file) {
                    b = static_cast<uint8_t>(rng() % 3 == 0 ? 0xC0 + rng() % 64 : rng());
                }
                break;
            case 3:  // long runs and count-0 pairs among literals
                while (file.size() < lines * target) {
                    const unsigned pick = rng() % 4;
                    if (pick == 0) {
                        // Runs of 17 to 63, long enough that many are cut at a line end.
                        file.push_back(static_cast<uint8_t>(0xC0 + 17 + rng() % 47));
                        file.push_back(static_cast<uint8_t>(rng()));
                    } else if (pick == 1) {
                        // An empty pair whose value is itself in the count range. A decoder that
                        // took the value for a count byte would be out of step from here on.
                        file.push_back(0xC0);
                        file.push_back(static_cast<uint8_t>(0xC0 + rng() % 64));
                    } else {
                        file.push_back(static_cast<uint8_t>(rng() % 0xC0));
                    }
                }
                break;
            default:  // stretches of high bytes only, then the data run out early
                // Pairs of bytes from C0 to C2 cover one position on average, so half as many
                // bytes as positions wanted fill only about a quarter of them, and later lines are
                // usually zeros.
                file.resize(lines * target / 2 + rng() % 100);
                for (uint8_t& b : file) {
                    b = static_cast<uint8_t>(0xC0 + rng() % 3);
                }
                break;
        }
        const std::size_t block = std::array<std::size_t, 6>{1024, 1, 63, 80, 81, 4096}[rng() % 6];
        std::size_t offset = 0;
        auto fill = [&](uint8_t* buffer, std::size_t capacity) {
            const std::size_t n = std::min({capacity, block, file.size() - offset});
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer);
            offset += n;
            return n;
        };
        // As large as one block, so no window holds more than that. With a block of 1, a count
        // byte and its value never share the buffer.
        std::vector<uint8_t> buffer(block);
        rle::RefillSource source(buffer.data(), buffer.size(), fill);
        const std::vector<Bytes> want = ReferenceDecode(file, lines, size, target);
        for (std::size_t l = 0; l < lines; ++l) {
            Bytes line(size, 0xAA);
            rle::DecodeLine(source, line, target);
            ASSERT_EQ(line, want[l]) << "trial " << trial << " line " << l << " block " << block;
        }
    }
}

// A stream read plainly, byte by byte, as one sequence: every position it covers in order, and
// every place where a run begins with the positions before it (the end of the data included).
struct PlainStream {
    Bytes positions;
    std::vector<rle::StreamPoint> runStarts;
};

// A literal counts as a run of one. For C2 07 C0 41 05 the positions are 7, 7, 5 and the run
// starts, as byte and position, are (0,0), (2,2), (4,2) and (5,3); the empty pair makes two places
// share position 2.
PlainStream ReadPlainly(const Bytes& data) {
    PlainStream plain;
    std::size_t at = 0;
    while (at < data.size()) {
        plain.runStarts.push_back({at, plain.positions.size()});
        const uint8_t b = data[at];
        if (b < 0xC0) {
            plain.positions.push_back(b);
            ++at;
        } else if (at + 1 == data.size()) {
            // It begins a run but covers no positions, unlike in ReferenceDecode, where it yields
            // zeros. Decoded lines look the same either way, since zeros follow the data.
            ++at;  // a count byte without its value
        } else {
            plain.positions.insert(plain.positions.end(), b - 0xC0, data[at + 1]);
            at += 2;
        }
    }
    plain.runStarts.push_back({at, plain.positions.size()});
    return plain;
}

// Streams of the kinds whose runs make entering them in the middle hard: photographic rows,
// long runs with count-0 pairs (which cover nothing, so several places share a position),
// arbitrary bytes, stretches of nothing but high bytes, and a count byte left at the end.
Bytes SomeStream(std::mt19937& rng, int kind) {
    Bytes data;
    const std::size_t size = 1 + rng() % 3000;
    while (data.size() < size) {
        switch (kind) {
            case 0: {
                Bytes row(64 + rng() % 300);
                for (std::size_t i = 0; i < row.size(); ++i) {
                    // Starting at B0 brings the values past C0 within the first few dozen pixels,
                    // so much of the row is high bytes that need count bytes.
                    row[i] = static_cast<uint8_t>(i * 3 / 8 + rng() % 9 + 0xB0);
                }
                rle::EncodeSegment(row, data);
                break;
            }
            case 1:
                if (rng() % 3 == 0) {
                    data.push_back(0xC0);
                    data.push_back(static_cast<uint8_t>(0xC0 + rng() % 64));
                } else if (rng() % 2 == 0) {
                    data.push_back(static_cast<uint8_t>(0xC0 + rng() % 64));
                    data.push_back(static_cast<uint8_t>(rng()));
                } else {
                    data.push_back(static_cast<uint8_t>(rng() % 0xC0));
                }
                break;
            case 2:
                data.push_back(static_cast<uint8_t>(rng()));
                break;
            default:
                // Low bytes are rare here, which leaves few places where a run start can be told
                // from the bytes alone.
                data.push_back(static_cast<uint8_t>(rng() % 16 == 0 ? rng() : 0xC0 + rng() % 64));
                break;
        }
    }
    if (rng() % 4 == 0) {
        // In the two kinds made of single random bytes, this one may instead become the value of a
        // count byte still waiting for it.
        data.push_back(static_cast<uint8_t>(0xC0 + rng() % 64));
    }
    return data;
}

bool IsRunStart(const PlainStream& plain, std::size_t at) {
    return std::any_of(plain.runStarts.begin(), plain.runStarts.end(),
                       [&](const rle::StreamPoint& p) { return p.byte == at; });
}

// Run starts have strictly rising byte offsets, so at most one matches. A miss is recorded as a
// failure, and the 0 returned just lets the caller go on.
uint64_t PositionAt(const PlainStream& plain, std::size_t at) {
    for (const rle::StreamPoint& p : plain.runStarts) {
        if (p.byte == at) {
            return p.position;
        }
    }
    ADD_FAILURE() << "no run begins at " << at;
    return 0;
}

// Whatever place a stream is entered from, measuring and decoding from there agree with reading
// it plainly from its start; the places found as beginning runs for certain do begin runs.
TEST(EnteringAStream, AgreesWithReadingItFromTheStart) {
    std::mt19937 rng(777);
    for (int trial = 0; trial < 400; ++trial) {
        const Bytes data = SomeStream(rng, trial % 4);
        const PlainStream plain = ReadPlainly(data);
        const uint64_t total = plain.positions.size();
        SCOPED_TRACE("trial " + std::to_string(trial));

        // Measuring stops at the very run that reaches the positions asked for.
        for (uint64_t want : {uint64_t{1}, total / 3 + 1, total, total + 5, uint64_t{UINT64_MAX}}) {
            const rle::StreamExtent e = rle::MeasureStream(data, want);
            // A point's position counts what lies before it, so the first point at or past the
            // wanted position is the end of the run that reaches it. For C2 07 05 and 1 position
            // that is byte 2, while the positions reported stay at 1. The search skips the first
            // point, which has no run before it.
            const auto reached =
                std::find_if(plain.runStarts.begin() + 1, plain.runStarts.end(),
                             [&](const rle::StreamPoint& p) { return p.position >= want; });
            const std::size_t bytes =
                reached == plain.runStarts.end() ? data.size() : reached->byte;
            ASSERT_EQ(e.bytes, bytes) << "measuring " << want;
            ASSERT_EQ(e.positions, std::min(want, total)) << "measuring " << want;
        }
        EXPECT_EQ(rle::CoveredPositions(data), total);

        // Places that begin runs for certain, and what lies between them.
        std::vector<rle::StreamPoint> points;
        for (std::size_t from = 0; from < data.size(); from += 1 + rng() % 97) {
            const std::size_t start = rle::RunStartIn(data, from, data.size());
            // A result beyond the data means no certain start was found. One equal to the size is
            // kept, because the end of the data counts as a run start.
            if (start > data.size()) {
                continue;
            }
            ASSERT_TRUE(IsRunStart(plain, start)) << "from " << from;
            // A byte below C0 is either a literal or the value of a run, and in both cases the
            // next byte begins a run. After a higher byte this can't be known without reading from
            // further back.
            ASSERT_TRUE(start == 0 || data[start - 1] < 0xC0);
            const std::size_t until = start + rng() % 200;
            // The bytes field is an offset in the whole data, not a length from start, while
            // positions counts just what lies between the two places. Until may lie past the end,
            // and then the end is the answer.
            const rle::StreamExtent to = rle::CoverToRunStart(data, start, until);
            ASSERT_TRUE(IsRunStart(plain, to.bytes));
            ASSERT_TRUE(to.bytes >= std::min(until, data.size()));
            ASSERT_TRUE(to.bytes == 0 || to.bytes == data.size() || data[to.bytes - 1] < 0xC0);
            ASSERT_EQ(to.positions, PositionAt(plain, to.bytes) - PositionAt(plain, start));
            // Searches from different places can find the same start, so only later ones are added
            // and the list stays in strictly rising order.
            if (points.empty() || start > points.back().byte) {
                points.push_back({start, PositionAt(plain, start)});
            }
        }
        if (points.empty()) {
            // Byte 0 begins a run whatever the data, so it can serve as the entry point when the
            // search found none.
            points.push_back({0, 0});
        }
        const uint64_t positions = 1 + rng() % (total + 20);
        // Starting from known points must give the same extent as measuring from byte 0, also when
        // more positions are asked for than the data cover.
        const rle::StreamExtent e = rle::ExtentFrom(data, points, total, positions);
        const rle::StreamExtent m = rle::MeasureStream(data, positions);
        ASSERT_EQ(e.bytes, m.bytes);
        ASSERT_EQ(e.positions, m.positions);

        // Lines decoded from the last point before any position are the plain positions from
        // there on, runs carried across their ends, zeros past the data.
        for (int entry = 0; entry < 8; ++entry) {
            const uint64_t at = rng() % (total + 10);
            const rle::StreamPoint& from = rle::PointBefore(points, at);
            ASSERT_LE(from.position, at);
            rle::SpanSource source(std::span<const uint8_t>(data).subspan(from.byte));
            rle::RunCarry carry;
            // When the position lies inside a run, the carry keeps what is left of it: skipping 2
            // into C5 09 leaves three 9s for the first line. The same carry must go on to each
            // line in turn. The count returned falls short when the data end first.
            const uint64_t skipped = rle::SkipPositions(source, at - from.position, carry);
            ASSERT_EQ(from.position + skipped, std::min(at, total));
            const std::size_t size = 1 + rng() % 90;
            for (uint64_t line = at; line < at + 3 * size; line += size) {
                Bytes got(size, 0xAA);
                const std::size_t covered = rle::DecodeStreamLine(source, got, carry);
                Bytes want(size, 0);
                for (std::size_t i = 0; i < size && line + i < total; ++i) {
                    want[i] = plain.positions[line + i];
                }
                ASSERT_EQ(got, want) << "entered at " << at << " line at " << line;
                // Counts positions that came from the data, without the zeros after them: with 10
                // in all, a line of 5 at position 8 covers 2. The comparison keeps the unsigned
                // difference from wrapping when the line starts past the end.
                ASSERT_EQ(covered, std::min<uint64_t>(size, total > line ? total - line : 0));
            }
        }
    }
}

}  // namespace
