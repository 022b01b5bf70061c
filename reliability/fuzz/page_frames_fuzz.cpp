#include <QByteArray>
#include <QByteArrayView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "frame_reader.hpp"
#include "fuzz_bytes.hpp"
#include "fuzz_check.hpp"

// The frames of a page's WebSocket as FrameReader reads them (the server's PageSocket reads
// through it). Input: a mode byte, a byte saying after how many frames this end closes (from
// then on messages are only skipped), one for the largest message, one that seeds where the
// stream is cut, then the stream.
//
// Every mode: what is read from the stream cut into arbitrary chunks is what is read from it
// whole; every text message is valid UTF-8 (as RFC 3629 has it, checked apart from Qt) and no
// message is over the largest; control frames are at most 125 bytes; a close is well formed and
// the last thing read; a fault carries 1002, 1007 or 1009; nothing is read past a fault or a
// close.
// Odd mode: the stream is frames written from a description (flags, opcode, mask, length
// encoding, payload), and what is read must be what RFC 6455 makes of them, worked out here
// frame by frame: every message and control frame up to the first that breaks a rule, and then
// a close code that rule calls for; or everything, and no fault.

namespace {

using forms::web::FrameReader;
using forms::web::PageFrame;

constexpr int kNever = -1;

struct Outcome {
  std::vector<std::pair<PageFrame::Kind, QByteArray>> frames;
  std::optional<quint16> code;  // the fault's
  bool operator==(const Outcome&) const = default;
};

// Reads the stream, whole (draws null) or in chunks, closing this end after `close_after`
// frames.
Outcome read(QByteArrayView stream, qint64 max, int close_after, fuzz::Draws* draws) {
  FrameReader reader(max);
  Outcome outcome;
  if (close_after == 0) reader.skip_messages();
  const auto drain = [&] {
    while (std::optional<PageFrame> frame = reader.next()) {
      outcome.frames.emplace_back(frame->kind, std::move(frame->payload));
      if (static_cast<int>(outcome.frames.size()) == close_after) reader.skip_messages();
    }
  };
  if (draws == nullptr) {
    reader.feed(stream);
    drain();
  } else {
    for (qsizetype at = 0; at < stream.size();) {
      const auto size =
          static_cast<qsizetype>(draws->chunk(static_cast<std::size_t>(stream.size() - at)));
      reader.feed(stream.sliced(at, size));
      drain();
      at += size;
    }
  }
  if (reader.fault()) outcome.code = reader.fault()->code;
  const bool closed =
      !outcome.frames.empty() && outcome.frames.back().first == PageFrame::Kind::close;
  if (outcome.code || closed) {
    reader.feed(stream);
    FUZZ_CHECK(!reader.next());
    FUZZ_CHECK(reader.fault().has_value() == outcome.code.has_value());
  }
  return outcome;
}

bool valid_close_code(unsigned code) {
  // RFC 6455 7.4: those defined for an endpoint to send, and those for libraries and
  // applications.
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
         (code >= 3000 && code <= 4999);
}

bool valid_close(QByteArrayView payload) {
  if (payload.isEmpty()) return true;
  if (payload.size() < 2) return false;
  const unsigned code =
      (static_cast<unsigned char>(payload[0]) << 8U) | static_cast<unsigned char>(payload[1]);
  return valid_close_code(code) &&
         fuzz::valid_utf8(payload.data() + 2, static_cast<std::size_t>(payload.size() - 2));
}

void check(const Outcome& outcome, qint64 max, int close_after) {
  for (std::size_t i = 0; i < outcome.frames.size(); ++i) {
    const auto& [kind, payload] = outcome.frames[i];
    const bool closing = close_after != kNever && static_cast<int>(i) >= close_after;
    switch (kind) {
      case PageFrame::Kind::text:
        FUZZ_CHECK(!closing);
        FUZZ_CHECK(fuzz::valid_utf8(payload.data(), static_cast<std::size_t>(payload.size())));
        FUZZ_CHECK(payload.size() <= max);
        break;
      case PageFrame::Kind::binary:
        FUZZ_CHECK(!closing && payload.size() <= max);
        break;
      case PageFrame::Kind::ping:
      case PageFrame::Kind::pong:
        FUZZ_CHECK(payload.size() <= 125);
        break;
      case PageFrame::Kind::close:
        FUZZ_CHECK(i + 1 == outcome.frames.size() && !outcome.code);
        FUZZ_CHECK(payload.size() <= 125 && valid_close(payload));
        break;
    }
  }
  if (outcome.code) {
    FUZZ_CHECK(*outcome.code == 1002 || *outcome.code == 1007 || *outcome.code == 1009);
  }
}

// One frame of the odd mode, and how it is written.
struct Spec {
  bool fin;
  unsigned rsv;
  unsigned opcode;
  bool masked;
  int encoding;  // 0: the shortest, 16 or 64: that many bits of length
  bool top_bit;  // a 64-bit length with its top bit set, which no frame may have
  QByteArray payload;
};

std::vector<Spec> specs_of(QByteArrayView in) {
  // Mostly the opcodes a page sends, now and then a reserved one.
  static constexpr unsigned kOpcodes[16] = {0, 1, 2, 8, 9, 10, 0, 1, 0, 1, 9, 10, 1, 0, 3, 11};
  std::vector<Spec> specs;
  while (in.size() >= 3 && specs.size() < 64) {
    const auto f = static_cast<unsigned char>(in[0]);
    const auto g = static_cast<unsigned char>(in[1]);
    auto length = static_cast<qsizetype>(static_cast<unsigned char>(in[2]));
    if ((g & 0x08U) != 0) length += 256;
    in = in.sliced(3);
    length = std::min(length, in.size());
    Spec spec;
    spec.fin = (f & 0x80U) != 0;
    spec.rsv = (g & 0x10U) != 0 ? (f >> 4U) & 7U : 0;
    spec.opcode = kOpcodes[f & 0x0fU];
    spec.masked = (g & 0x60U) != 0x60;
    spec.encoding = (g & 3U) == 2 ? 16 : (g & 3U) == 3 ? 64 : 0;
    spec.top_bit = spec.encoding == 64 && (g & 0x04U) != 0;
    spec.payload = in.first(length).toByteArray();
    in = in.sliced(length);
    specs.push_back(std::move(spec));
  }
  return specs;
}

QByteArray written(const std::vector<Spec>& specs, fuzz::Draws& draws) {
  QByteArray out;
  for (const Spec& spec : specs) {
    out += static_cast<char>((spec.fin ? 0x80U : 0U) | (spec.rsv << 4U) | spec.opcode);
    const auto size = static_cast<std::uint64_t>(spec.payload.size());
    const unsigned mask_bit = spec.masked ? 0x80U : 0U;
    if (spec.encoding == 0 && size < 126) {
      out += static_cast<char>(mask_bit | size);
    } else if (spec.encoding != 64 && size <= 0xffff) {
      out += static_cast<char>(mask_bit | 126U);
      out += static_cast<char>(size >> 8U);
      out += static_cast<char>(size & 0xffU);
    } else {
      out += static_cast<char>(mask_bit | 127U);
      const std::uint64_t field = size | (spec.top_bit ? 1ULL << 63U : 0);
      for (int shift = 56; shift >= 0; shift -= 8)
        out += static_cast<char>((field >> shift) & 0xffU);
    }
    QByteArray body = spec.payload;
    if (spec.masked) {
      char key[4] = {};
      if (draws.below(4) != 0) {
        const std::uint64_t k = draws.next();
        for (int i = 0; i < 4; ++i)
          key[i] = static_cast<char>(k >> (8 * i));
      }
      out.append(key, 4);
      for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(body[i] ^ key[i % 4]);
    }
    out += body;
  }
  return out;
}

// What RFC 6455 makes of the frames: what is read, and the codes the first broken rule may
// close with (none: every frame stands).
struct Expected {
  Outcome outcome;
  std::set<quint16> codes;
};

Expected expected_of(const std::vector<Spec>& specs, qint64 max, int close_after) {
  Expected expected;
  auto& frames = expected.outcome.frames;
  bool open = false;
  unsigned open_opcode = 0;
  QByteArray message;
  const auto take = [&](PageFrame::Kind kind, QByteArray payload) {
    frames.emplace_back(kind, std::move(payload));
  };
  for (const Spec& spec : specs) {
    std::set<quint16>& broken = expected.codes;
    const bool control = spec.opcode >= 8;
    const auto length = static_cast<qint64>(spec.payload.size());
    if (spec.rsv != 0) broken.insert(1002);
    if (spec.opcode != 0 && spec.opcode != 1 && spec.opcode != 2 && spec.opcode != 8 &&
        spec.opcode != 9 && spec.opcode != 10)
      broken.insert(1002);
    if (!spec.masked) broken.insert(1002);
    // A control frame is whole, and its length fits in the first byte of length.
    if (control && (!spec.fin || length > 125 || spec.encoding != 0)) broken.insert(1002);
    if (spec.top_bit) broken.insert({1002, 1009});
    if (!control && (open ? message.size() : 0) + length > max) broken.insert(1009);
    if (spec.opcode == 0 && !open) broken.insert(1002);
    if ((spec.opcode == 1 || spec.opcode == 2) && open) broken.insert(1002);
    if (spec.opcode == 8 && !valid_close(spec.payload)) broken.insert(1002);
    if (!broken.empty()) return expected;

    const bool closing = close_after != kNever && static_cast<int>(frames.size()) >= close_after;
    switch (spec.opcode) {
      case 8:
        take(PageFrame::Kind::close, spec.payload);
        return expected;
      case 9:
        take(PageFrame::Kind::ping, spec.payload);
        continue;
      case 10:
        take(PageFrame::Kind::pong, spec.payload);
        continue;
      case 0:
        message += spec.payload;
        break;
      default:
        open = true;
        open_opcode = spec.opcode;
        message = spec.payload;
        break;
    }
    if (!spec.fin) continue;
    open = false;
    if (closing) continue;
    if (open_opcode == 2) {
      take(PageFrame::Kind::binary, std::exchange(message, {}));
    } else if (fuzz::valid_utf8(message.data(), static_cast<std::size_t>(message.size()))) {
      take(PageFrame::Kind::text, std::exchange(message, {}));
    } else {
      expected.codes.insert(1007);
      return expected;
    }
  }
  return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const bool described = (data[0] & 1U) != 0;
  const int close_after = data[1] < 128 ? kNever : data[1] & 15;
  // At least what a control frame may hold, as the server's own is (1024 at the least).
  const qint64 max = 126 + 8 * static_cast<qint64>(data[2]);
  fuzz::Draws draws(data[3]);
  const QByteArrayView in(reinterpret_cast<const char*>(data + 4),
                          static_cast<qsizetype>(size - 4));

  std::vector<Spec> specs;
  QByteArray stream;
  if (described) {
    specs = specs_of(in);
    stream = written(specs, draws);
  } else {
    stream = in.toByteArray();
  }
  const Outcome whole = read(stream, max, close_after, nullptr);
  const Outcome chunked = read(stream, max, close_after, &draws);
  FUZZ_CHECK(chunked == whole);
  check(whole, max, close_after);
  if (!described) return 0;

  const Expected expected = expected_of(specs, max, close_after);
  FUZZ_CHECK(whole.frames == expected.outcome.frames);
  if (expected.codes.empty()) {
    FUZZ_CHECK(!whole.code);
  } else {
    FUZZ_CHECK(whole.code && expected.codes.count(*whole.code) == 1);
  }
  return 0;
}
