/*
 * Turns an OLE data object into a Transfer, and runs the drag and drop exchange that delivers one.
 * DragEnter asks which formats the object offers and keeps the answer for the DragOver calls that
 * follow. Drop reads the data through transfer_of and passes it to taken_ unless it came out
 * empty. transfer_of tries files, then picture bytes, then texts, and stops at the first kind that
 * yields something.
 */
#include "platform/win32/drop_target.h"

#include <algorithm>
#include <array>

#include "platform/win32/utf.h"

namespace vellora {

std::vector<std::string> dropped_files(HDROP drop) {
    std::vector<std::string> files;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminating null. The + 1 makes room for the
        // null the second call writes, and resizing to that call's result drops it again.
        std::wstring name(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(narrow(name));
    }
    return files;
}

namespace {
FORMATETC format_of(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// Windows gives the same number to every program that registers the same name, which is how these
// match the formats a source offers.
CLIPFORMAT registered(const wchar_t* name) { return static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)); }

// The formats a browser offers for an image's address, in the order OfferedText keeps them.
struct TextFormats {
    CLIPFORMAT uri_list = registered(L"text/uri-list");
    CLIPFORMAT moz_url = registered(L"text/x-moz-url");
    CLIPFORMAT url = registered(L"UniformResourceLocatorW");
    CLIPFORMAT html = registered(L"HTML Format");
    CLIPFORMAT png = registered(L"PNG");
    // What X programs offer under Wine, by their MIME types, for the kinds the pipeline decodes.
    std::array<CLIPFORMAT, 5> pictures{registered(L"image/webp"), registered(L"image/tiff"), registered(L"image/gif"),
                                       registered(L"image/jpeg"), registered(L"image/bmp")};
};
const TextFormats& text_formats() {
    static const TextFormats formats;
    return formats;
}

bool holds(IDataObject* data, CLIPFORMAT format) {
    FORMATETC wanted = format_of(format);
    return data->QueryGetData(&wanted) == S_OK;
}

std::string bytes_of(IDataObject* data, CLIPFORMAT format) {
    FORMATETC wanted = format_of(format);
    STGMEDIUM medium{};
    std::string bytes;
    if (data->GetData(&wanted, &medium) != S_OK) return bytes;
    // When the lock fails, bytes stays empty and the medium is still released. GlobalSize may
    // exceed the size the source asked for, so bytes can follow the data's own end.
    if (const void* held = GlobalLock(medium.hGlobal)) {
        bytes.assign(static_cast<const char*>(held), GlobalSize(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    return bytes;
}

// The bytes a text under kOfferedTextBytes characters takes in UTF-8, counted, not converted.
uint64_t utf8_length(std::wstring_view unicode) {
    // WideCharToMultiByte treats a length of 0 as an error, so an empty text is answered here.
    if (unicode.empty()) return 0;
    return static_cast<uint64_t>(WideCharToMultiByte(CP_UTF8, 0, unicode.data(), static_cast<int>(unicode.size()),
                                                      nullptr, 0, nullptr, nullptr));
}

// The texts of a data object. The system holds each whole once it is asked for; one over
// kOfferedTextBytes is not copied, its size weighed first (a UTF-16 one's in UTF-8, as it would
// come here), and no text is read after it.
class OfferedTexts {
public:
    explicit OfferedTexts(IDataObject& data) : data_(data) {}
    std::string read(CLIPFORMAT format) {
        FORMATETC wanted = format_of(format);
        STGMEDIUM medium{};
        std::string bytes;
        // too_long_ is tested first, so that after one oversized text GetData is not called and
        // the source need not produce another.
        if (too_long_ || data_.GetData(&wanted, &medium) != S_OK) return bytes;
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (size > kOfferedTextBytes) {
            too_long_ = true;
        } else if (const void* held = GlobalLock(medium.hGlobal)) {
            bytes.assign(static_cast<const char*>(held), size);
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
        return bytes;
    }
    // CF_UNICODETEXT in UTF-8, up to its first null.
    std::string read_unicode() {
        FORMATETC wanted = format_of(CF_UNICODETEXT);
        STGMEDIUM medium{};
        std::string text;
        if (too_long_ || data_.GetData(&wanted, &medium) != S_OK) return text;
        if (const auto* held = static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))) {
            // wcsnlen stops at the end of the block, so a text without a null is not read beyond
            // it. The size is in bytes, hence the division.
            const std::wstring_view unicode(held, wcsnlen(held, GlobalSize(medium.hGlobal) / sizeof(wchar_t)));
            // No character takes less than a byte in UTF-8.
            too_long_ = unicode.size() > kOfferedTextBytes || utf8_length(unicode) > kOfferedTextBytes;
            if (!too_long_) text = narrow(unicode);
            GlobalUnlock(medium.hGlobal);
        }
        ReleaseStgMedium(&medium);
        return text;
    }
    bool too_long() const { return too_long_; }

private:
    IDataObject& data_;
    bool too_long_ = false;
};

// Only asks about formats and fetches no data, so a drop accepted here can still come out empty.
// The list matches what transfer_of reads: a format added there but not here would not make
// DragEnter accept the drag.
bool takes(IDataObject* data) {
    const TextFormats& f = text_formats();
    const bool picture = std::any_of(f.pictures.begin(), f.pictures.end(), [&](CLIPFORMAT kind) { return holds(data, kind); });
    return holds(data, CF_HDROP) || holds(data, f.png) || picture || holds(data, CF_DIB) || holds(data, f.uri_list) ||
           holds(data, f.moz_url) || holds(data, f.url) || holds(data, f.html) || holds(data, CF_UNICODETEXT);
}
}  // namespace

HRESULT DropTarget::QueryInterface(REFIID id, void** object) {
    if (id == IID_IUnknown || id == IID_IDropTarget) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DropTarget::Release() {
    // The count is copied because references_ is gone once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT DropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    // Kept in a member because DragOver is not given the data object.
    takes_ = takes(data);
    *effect = takes_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT DropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
    *effect = takes_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

Transfer transfer_of(IDataObject& data, const PngFromDib& png_from_dib) {
    Transfer transfer;
    FORMATETC wanted = format_of(CF_HDROP);
    STGMEDIUM medium{};
    if (data.GetData(&wanted, &medium) == S_OK) {
        transfer.files = dropped_files(static_cast<HDROP>(medium.hGlobal));
        ReleaseStgMedium(&medium);
    }
    if (!transfer.files.empty()) return transfer;
    const TextFormats& f = text_formats();
    transfer.picture = bytes_of(&data, f.png);
    // The order of the array decides which picture is taken: once one format has given bytes, the
    // others are not fetched.
    for (const CLIPFORMAT kind : f.pictures)
        if (transfer.picture.empty()) transfer.picture = bytes_of(&data, kind);
    // The bitmap comes last, and is converted only when bytes follow its header; a block no longer
    // than the header leaves the picture empty, and the texts are read instead.
    if (transfer.picture.empty())
        if (const std::string dib = bytes_of(&data, CF_DIB); dib.size() > sizeof(BITMAPINFOHEADER))
            transfer.picture = png_from_dib(dib);
    if (!transfer.picture.empty()) return transfer;
    // One reader serves all the texts, so its limit carries over from one to the next. If the HTML
    // is too long, the addresses read before it are kept, the plain text stays empty and too_long
    // is set.
    OfferedTexts texts(data);
    transfer.text.uri_list = texts.read(f.uri_list);
    transfer.text.moz_url = texts.read(f.moz_url);
    if (transfer.text.moz_url.empty()) transfer.text.moz_url = texts.read(f.url);
    transfer.text.html = texts.read(f.html);
    transfer.text.plain = texts.read_unicode();
    transfer.text.too_long = texts.too_long();
    return transfer;
}

HRESULT DropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
    // The effect is settled before the Transfer is moved into taken_, since its contents cannot be
    // relied on afterwards.
    Transfer dropped = transfer_of(*data, png_from_dib_);
    *effect = dropped.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
    if (!dropped.empty()) taken_(std::move(dropped));
    return S_OK;
}

}  // namespace vellora
