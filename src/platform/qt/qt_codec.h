// Scaling, and Qt's image readers for the rarer kinds the pipeline does not decode itself.
#pragma once

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "pipeline/codec.h"

namespace vellora {

class QtCodec : public Codec {
public:
    QtCodec();
    // Qt's image readers need the application object. Told to wait before it is made, the codec
    // holds any thread that asks it for a reader until application_made(): start-up reads the
    // picture's file while Qt starts, and checks it once it may.
    void wait_for_application();
    void application_made();

    Image scale(const Image& source, int w, int h) override;

protected:
    std::optional<PixelSize> measure_other(const std::string& path) override;
    std::optional<PixelSize> measure_other_bytes(std::string_view bytes) override;
    std::optional<Image> decode_other_part(std::string_view bytes, int reduction, const Bounds& part) override;
    bool other_top_decodes_alone(std::string_view bytes) override;

private:
    void until_readers_work();

    std::mutex mutex_;
    std::condition_variable made_;
    std::atomic<bool> waiting_{false};
};

// Views of our images as QImages and back. The view shares the pixels: keep the image alive.
QImage qimage_view(const Image& image);
Image image_from(const QImage& image);

}  // namespace vellora
