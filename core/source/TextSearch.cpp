#include "core/source/TextSearch.h"

#include "core/source/Tokenizer.h"

namespace mirvane::source {

int32_t SearchLimit(const TTokenizer& T) {
    const int32_t last = T.LastIndex();
    const int32_t end = last >= 0 ? T.TokenStart(last) : 0;
    return T.TextLength < 0 ? 0 : (T.TextLength < end ? T.TextLength : end);
}

}  // namespace mirvane::source
