#include "StrictUtf8.h"

#include <cstring>

#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#define CASHIER_WIDEN_AVX2 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

bool isContinuation(uchar byte)
{
    return (byte & 0xC0) == 0x80;
}

#ifdef CASHIER_WIDEN_AVX2
// Whole 32-byte ASCII blocks, 32 characters per step; returns how many bytes it took.
__attribute__((target("avx2"))) qsizetype widenAsciiBlocks32(const uchar* src, const uchar* end, char16_t* dst)
{
    const uchar* const start = src;
    while (end - src >= 32) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
        if (_mm256_movemask_epi8(chunk) != 0)
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(dst + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
        src += 32;
        dst += 32;
    }
    return src - start;
}

// Looked up once: the wide steps only where the processor has them.
bool hasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

// Widens the ASCII run at the front of [src, end) into dst; returns how many bytes it took.
qsizetype widenAscii(const uchar* src, const uchar* end, char16_t* dst)
{
    const uchar* const start = src;
#ifdef CASHIER_WIDEN_AVX2
    if (hasAvx2()) {
        const qsizetype taken = widenAsciiBlocks32(src, end, dst);
        src += taken;
        dst += taken;
    }
#endif
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - src >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const int high = _mm_movemask_epi8(chunk);
        if (high != 0) {
            // Only the bytes before the first non-ASCII one.
            const int ascii = __builtin_ctz(unsigned(high));
            for (int i = 0; i < ascii; ++i)
                dst[i] = src[i];
            return src - start + ascii;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(chunk, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(chunk, zero));
        src += 16;
        dst += 16;
    }
#endif
    while (src < end && *src < 0x80)
        *dst++ = *src++;
    return src - start;
}

} // namespace

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes)
{
    // A UTF-8 byte never makes more than one UTF-16 unit, so the size is the bound.
    QString text(bytes.size(), Qt::Uninitialized);
    auto* const first = reinterpret_cast<char16_t*>(text.data());
    char16_t* dst = first;
    const auto* src = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* const end = src + bytes.size();
    while (src < end) {
        if (*src < 0x80) {
            const qsizetype taken = widenAscii(src, end, dst);
            src += taken;
            dst += taken;
            continue;
        }
        const uchar lead = *src;
        const qsizetype left = end - src;
        if (lead >= 0xC2 && lead <= 0xDF) {
            if (left < 2 || !isContinuation(src[1]))
                return std::nullopt;
            *dst++ = char16_t(((lead & 0x1F) << 6) | (src[1] & 0x3F));
            src += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (left < 3 || !isContinuation(src[1]) || !isContinuation(src[2]))
                return std::nullopt;
            // No overlong forms (E0 80..9F) and no surrogate halves (ED A0..BF).
            if ((lead == 0xE0 && src[1] < 0xA0) || (lead == 0xED && src[1] > 0x9F))
                return std::nullopt;
            *dst++ = char16_t(((lead & 0x0F) << 12) | ((src[1] & 0x3F) << 6) | (src[2] & 0x3F));
            src += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            if (left < 4 || !isContinuation(src[1]) || !isContinuation(src[2]) || !isContinuation(src[3]))
                return std::nullopt;
            // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..BF).
            if ((lead == 0xF0 && src[1] < 0x90) || (lead == 0xF4 && src[1] > 0x8F))
                return std::nullopt;
            const char32_t code = (char32_t(lead & 0x07) << 18) | (char32_t(src[1] & 0x3F) << 12)
                | (char32_t(src[2] & 0x3F) << 6) | char32_t(src[3] & 0x3F);
            *dst++ = char16_t(0xD800 + ((code - 0x10000) >> 10));
            *dst++ = char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            src += 4;
        } else {
            return std::nullopt; // a stray continuation byte, C0/C1 or F5..FF
        }
    }
    text.truncate(dst - first);
    return text;
}
