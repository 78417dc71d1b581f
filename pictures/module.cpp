// The picture module's entry point: the table of its functions.
#include "pictures/picture_module.h"
#include "pictures/png.h"

namespace {

const fraymind::PictureFunctions Table = {
    FRAYMIND_VERSION,
    sizeof(fraymind::PictureFunctions),
    &fraymind::EncodeArenaPng,
    &fraymind::EncodeMapsPng,
    &fraymind::EncodeMatrixPng,
    &fraymind::EncodeCurvesPng,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const fraymind::PictureFunctions*
fraymind_picture_functions() {
    return &Table;
}
