// What a drop or the clipboard hands the program through OLE: files, as a file manager drags
// them, picture data, or the texts a web browser offers for an image dragged out of a page.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/definitions.h"

namespace vellora {

// The files a drop or the clipboard holds, as UTF-8 paths.
std::vector<std::string> dropped_files(HDROP drop);

// Encodes a bitmap (CF_DIB) as PNG bytes.
using PngFromDib = std::function<std::string(std::string_view dib)>;

// Files, else picture data (PNG as browsers give it, or a bitmap), else a web page's texts.
Transfer transfer_of(IDataObject& data, const PngFromDib& png_from_dib);

// Takes what is dropped on a window.
class DropTarget final : public IDropTarget {
public:
    using Taken = std::function<void(Transfer dropped)>;
    DropTarget(Taken taken, PngFromDib png_from_dib) : taken_(std::move(taken)), png_from_dib_(std::move(png_from_dib)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL at, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL at, DWORD* effect) override;

private:
    ~DropTarget() = default;
    ULONG references_ = 1;
    bool takes_ = false;  // what is dragged over holds files or texts
    Taken taken_;
    PngFromDib png_from_dib_;
};

}  // namespace vellora
