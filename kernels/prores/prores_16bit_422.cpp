// Kernels of the 4:2:2 word formats: per pixel pair the little-endian words
// Cb, Y'0, Cr, Y'1. v216 words are (clamp(s, -4096, 4095) << 3) with the top
// bit inverted (13-bit samples), w216 words (clamp(s, -508, 507) << 6) with
// the top bit inverted (10-bit samples). 4:4:4 sources give a pair the chroma
// of its even pixel. Full-size macroblocks only. The v216 pairs for requests
// write with non-temporal stores; the v216 pair that feeds the second stage
// and the w216 pair write with ordinary stores.

#include "kernels/prores/prores_families.h"
#include "kernels/prores/prores_kernel_rows.h"

namespace prores_kernels {
namespace {

// Writes decoded macroblock rows as 16-bit 4:2:2 words and also picks the kernels for every format
// family handled here. A request enters through prores_select_family_kernels, which switches on
// the format; v216 and w216 go on to select_16bit_422, which turns the runtime arguments into
// template arguments for make. That returns either the scalar kernel in both slots or two vector
// kernels that differ only in how they store. The scalar kernel works pair by pair, the vector one
// a row of 16 pixels at a time. An empty pair answers an unsupported combination.
template <bool w216, int chroma_format>
void reference(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows, const std::uint8_t*,
               int, int, std::intptr_t) {
  const auto word = [](int s) { return w216 ? code_w216(s) : code_v216(s); };
  for (int y = 0; y < rows; ++y) {
    // The product is formed in pointer width, so a large stride cannot overflow an int, and a
    // negative one steps backwards.
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    for (int j = 0; j < 8; ++j) {
      const pixel_samples even = samples_of(samples, chroma_format, 0, 0, 2 * j, y);
      // Only the luma of the odd pixel is used; both chroma words come from the even one. Pair j
      // fills bytes 8 * j to 8 * j + 7, so eight pairs make a 64-byte row.
      const pixel_samples odd = samples_of(samples, chroma_format, 0, 0, 2 * j + 1, y);
      write_as<std::uint16_t>(out + 8 * j, word(even.cb));
      write_as<std::uint16_t>(out + 8 * j + 2, word(even.y));
      write_as<std::uint16_t>(out + 8 * j + 4, word(even.cr));
      write_as<std::uint16_t>(out + 8 * j + 6, word(odd.y));
    }
  }
}

// Turns eight signed samples into eight output words. The clamp must come before the shift: for
// v216, 4095 << 3 is 0x7FF8 and becomes 0xFFF8, but an unclamped 4096 would shift to 0x8000 and
// come out as 0, the darkest code.
template <bool w216>
inline __m128i words(__m128i s) {
  // Flipping the top bit equals adding 32768, which maps the signed range to an unsigned one:
  // sample 0 becomes 0x8000.
  const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
  if constexpr (w216) {
    // The limits keep the 10-bit codes within 4 to 1019: -508 gives 0x0100 and 507 gives 0xFEC0.
    const __m128i c = _mm_min_epi16(_mm_max_epi16(s, _mm_set1_epi16(-508)), _mm_set1_epi16(507));
    return _mm_xor_si128(_mm_slli_epi16(c, 6), sign);
  } else {
    const __m128i c = _mm_min_epi16(_mm_max_epi16(s, _mm_set1_epi16(-4096)), _mm_set1_epi16(4095));
    return _mm_xor_si128(_mm_slli_epi16(c, 3), sign);
  }
}

// Keeps the low, even-numbered 16-bit sample of each 32-bit lane and sign-extends it over the odd
// one: 0x0005FFFE becomes -2. With zero extension the later signed pack would saturate negative
// samples to 32767.
inline __m128i even_lanes(__m128i x) { return _mm_srai_epi32(_mm_slli_epi32(x, 16), 16); }

// Each row is gathered, converted and written with four 16-byte stores. Their offsets are
// multiples of 16, so they share the alignment of `out`; from row to row that depends on `stride`.
template <bool w216, int chroma_format, store_kind kind>
void vector_kernel(std::uint8_t* destination, const std::int16_t* samples, int stride, int rows,
                   const std::uint8_t*, int, int, std::intptr_t) {
  for (int y = 0; y < rows; ++y) {
    const row_vectors r = gather_row<chroma_format, 0, 8>(samples, y);
    __m128i cb;
    __m128i cr;
    // A 4:2:2 source already has one chroma sample per pair, eight to a row, so the raw vectors
    // are used as they are.
    if constexpr (chroma_format == 2) {
      cb = r.cb_raw;
      cr = r.cr_raw;
    } else {
      // Sixteen chroma samples shrink to the eight of the even pixels. The pack cannot saturate
      // here, since each lane holds a sign-extended 16-bit value.
      cb = _mm_packs_epi32(even_lanes(r.cb[0]), even_lanes(r.cb[1]));
      cr = _mm_packs_epi32(even_lanes(r.cr[0]), even_lanes(r.cr[1]));
    }
    cb = words<w216>(cb);
    cr = words<w216>(cr);
    // Chroma is paired first, giving Cb0 Cr0 Cb1 Cr1 and so on, so that one more interleave with
    // luma completes the order.
    const __m128i c_lo = _mm_unpacklo_epi16(cb, cr);
    const __m128i c_hi = _mm_unpackhi_epi16(cb, cr);
    const __m128i l0 = words<w216>(r.y[0]);
    const __m128i l1 = words<w216>(r.y[1]);
    std::uint8_t* out = destination + static_cast<std::ptrdiff_t>(y) * stride;
    // Chroma is the first operand and therefore takes the even words: Cb0 Y0 Cr0 Y1 Cb1 Y2 Cr1 Y3.
    // Swapping the operands would put luma first.
    store16<kind>(out, _mm_unpacklo_epi16(c_lo, l0));
    store16<kind>(out + 16, _mm_unpackhi_epi16(c_lo, l0));
    store16<kind>(out + 32, _mm_unpacklo_epi16(c_hi, l1));
    store16<kind>(out + 48, _mm_unpackhi_epi16(c_hi, l1));
  }
}

// Builds the pair in the order aligned, unaligned, streaming flag. The flag repeats `streaming`
// even for the scalar kernel, which fills both slots because it is the same routine for either.
template <bool w216, int chroma_format>
prores_kernel_pair make(bool streaming, bool use_reference) {
  if (use_reference) return {reference<w216, chroma_format>, reference<w216, chroma_format>, streaming};
  if (streaming) {
    return {vector_kernel<w216, chroma_format, store_kind::stream_aligned>,
            vector_kernel<w216, chroma_format, store_kind::stream_unaligned>, true};
  }
  return {vector_kernel<w216, chroma_format, store_kind::aligned>,
          vector_kernel<w216, chroma_format, store_kind::unaligned>, false};
}

}  // namespace

// The chroma format becomes a template argument here, so each supported value needs its own
// branch; 2 and 3 are the ones accepted.
prores_kernel_pair select_16bit_422(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                    bool intermediate, bool use_reference) {
  if (hshift != 0 || vshift != 0) return {};
  // `intermediate` plays no part for w216: both uses get the same pair with ordinary stores.
  if (format == prores_codes::w216) {
    if (chroma_format == 2) return make<true, 2>(false, use_reference);
    if (chroma_format == 3) return make<true, 3>(false, use_reference);
    return {};
  }
  if (format != prores_codes::v216) return {};
  // The intermediate pair feeds the second stage of 4:2:2 frames only.
  if (intermediate) return chroma_format == 2 ? make<false, 2>(false, use_reference) : prores_kernel_pair{};
  // What remains are v216 pairs for requests, the only ones made with streaming on.
  if (chroma_format == 2) return make<false, 2>(true, use_reference);
  if (chroma_format == 3) return make<false, 3>(true, use_reference);
  return {};
}

// `use_reference` reaches each family, while `intermediate` is passed on only to the 16-bit 4:2:2
// one.
prores_kernel_pair prores_select_family_kernels_impl(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                                     bool alpha, bool intermediate, bool use_reference) {
  switch (format) {
    case prores_codes::r408:
    case prores_codes::v408:
    case prores_codes::y408:
      return select_8bit_4444(format, chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::y416:
      return select_y416(chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::r4fl:
      return select_r4fl(chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::argb32:
    case prores_codes::bgra:
    case prores_codes::r10k:
    case prores_codes::r210:
    case prores_codes::n302:
    case prores_codes::b64a:
      return select_rgb(format, chroma_format, hshift, vshift, alpha, use_reference);
    case prores_codes::v216:
    case prores_codes::w216:
      // No alpha component.
      if (alpha) return {};
      // The selector has no alpha parameter, so a request with alpha has to be turned away before
      // this call.
      return select_16bit_422(format, chroma_format, hshift, vshift, intermediate, use_reference);
    default:
      return {};
  }
}

// Takes the aligned slot of a non-intermediate reference pair; for v216 and w216 both slots hold
// the same function.
prores_output_kernel reference_family_kernel(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                             bool alpha) {
  return prores_select_family_kernels_impl(format, chroma_format, hshift, vshift, alpha, false, true).aligned;
}

}  // namespace prores_kernels

// The entry outside the namespace, fixed to the non-reference kernels.
prores_kernel_pair prores_select_family_kernels(std::uint32_t format, int chroma_format, int hshift, int vshift,
                                                bool alpha, bool intermediate) {
  return prores_kernels::prores_select_family_kernels_impl(format, chroma_format, hshift, vshift, alpha, intermediate,
                                                           false);
}
