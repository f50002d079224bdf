// What a window takes when something is dropped on it through OLE: files, as a file manager
// drags them, picture data, or the texts a web browser offers for an image dragged out of a page.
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

class DropTarget final : public IDropTarget {
public:
    // What was dropped; picture data dropped as a bitmap comes apart, for the codec to encode.
    using Taken = std::function<void(Transfer dropped, std::string dib)>;
    explicit DropTarget(Taken taken) : taken_(std::move(taken)) {}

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
};

}  // namespace vellora
