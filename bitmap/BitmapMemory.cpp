#include "bitmap/BitmapMemory.h"

#include "bitmap/Bitmap24.h"
#include "kernel/Errors.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace zepa {
namespace {

constexpr qsizetype kReusedFrom = qsizetype(4) << 20;
constexpr std::size_t kKept = 2;

struct Block {
    void* data;
    qsizetype capacity;
};

// Freed large blocks, kept for the next large bitmap. Never destroyed, so that a bitmap that
// outlives static destruction can still give its block back.
struct Pool {
    std::mutex lock;
    std::vector<Block*> kept;
};
Pool& pool() {
    static Pool* instance = new Pool;
    return *instance;
}

void giveBack(void* info) {
    Block* block = static_cast<Block*>(info);
    Pool& p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        if (p.kept.size() < kKept) {
            p.kept.push_back(block);
            return;
        }
    }
    std::free(block->data); // NOLINT(cppcoreguidelines-no-malloc): from take()
    delete block;
}

// A kept block large enough but not wastefully larger, or a new one.
Block* take(qsizetype bytes) {
    Pool& p = pool();
    {
        const std::lock_guard<std::mutex> guard(p.lock);
        for (auto it = p.kept.begin(); it != p.kept.end(); ++it)
            if ((*it)->capacity >= bytes && (*it)->capacity / 4 <= bytes) {
                Block* block = *it;
                p.kept.erase(it);
                return block;
            }
    }
    // Raw memory: QImage gives it back through a plain-function callback, not a destructor.
    void* data = std::malloc(std::size_t(bytes)); // NOLINT(cppcoreguidelines-no-malloc)
    return data ? new Block{data, bytes} : nullptr;
}

} // namespace

QImage newBitmap24(int width, int height) {
    const auto refuse = [&] {
        return ZepaError(
            QStringLiteral("Not enough memory for a picture of %1 x %2").arg(width).arg(height));
    };
    if (width < 1 || height < 1) throw refuse();
    const qsizetype bytesPerLine = (qsizetype(width) * 3 + 3) & ~qsizetype(3);
    qsizetype bytes = 0;
    if (__builtin_mul_overflow(bytesPerLine, qsizetype(height), &bytes)) throw refuse();
    QImage bitmap;
    if (bytes >= kReusedFrom) {
        if (Block* block = take(bytes)) {
            bitmap = QImage(static_cast<uchar*>(block->data), width, height, bytesPerLine,
                            Bitmap24Format, giveBack, block);
            if (bitmap.isNull()) giveBack(block);
        }
    }
    if (bitmap.isNull()) bitmap = QImage(width, height, Bitmap24Format);
    if (bitmap.isNull()) throw refuse();
    return bitmap;
}

} // namespace zepa
