/*
 * Captures the screen pixels under a window and writes them to a PNG file through WIC. CopyScreen
 * blits the screen into a 32-bit top-down DIB section and copies its bytes out. SaveWindowPng sets
 * up COM around EncodePng, which sizes the image by the window rectangle and feeds those bytes to
 * a PNG encoder writing to a file stream. ComPointer releases each interface that chain fills in,
 * in reverse order of declaration when EncodePng returns.
 */
#include "tests/window/win32/Screenshot.h"

#include <vector>
#include <wincodec.h>

namespace kalmo::test {
namespace {

// Releases a COM interface when it goes out of scope.
template <typename Interface> class ComPointer {
public:
    ComPointer() = default;
    // Releases only when set, so a slot that a failed creating call never filled is skipped.
    ~ComPointer() {
        if (m_pointer != nullptr) {
            m_pointer->Release();
        }
    }
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    Interface* operator->() const { return m_pointer; }
    Interface* Get() const { return m_pointer; }
    // Hands the slot to a creating call; each ComPointer here is filled through Out once.
    Interface** Out() { return &m_pointer; }

private:
    Interface* m_pointer = nullptr;
};

} // namespace

bool CopyScreen(const RECT& rect, std::vector<BYTE>& pixels) {
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // An empty or inverted rect gives false and leaves pixels untouched.
    if (width <= 0 || height <= 0) {
        return false;
    }
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 is the top of rect.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // 32 bits with BI_RGB gives 4 bytes per pixel and rows without padding, width * 4 bytes each.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap != nullptr) {
        const HGDIOBJ previous = ::SelectObject(memory, bitmap);
        // The blit copies from screen point (rect.left, rect.top) to (0, 0) of the DIB; GdiFlush
        // after it makes GDI finish writing bits before they are read.
        copied = ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
        ::GdiFlush();
        ::SelectObject(memory, previous);
        if (copied) {
            const auto* first = static_cast<const BYTE*>(bits);
            // For a 200 x 100 rect this copies 200 * 100 * 4 = 80000 bytes; the size_t cast keeps
            // the product out of int arithmetic.
            pixels.assign(first, first + static_cast<std::size_t>(width) * height * 4);
        }
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return copied;
}

namespace {

// Declared ahead so SaveWindowPng can call it before its definition below.
bool EncodePng(HWND window, const std::wstring& path);

} // namespace

bool SaveWindowPng(HWND window, const std::wstring& path) {
    // The image codecs are COM objects; a thread that has COM already keeps it as it is.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool saved = EncodePng(window, path);
    // CoUninitialize pairs only with a succeeded CoInitializeEx, which includes S_FALSE when the
    // thread already had the same apartment; a thread in another mode gets a failure and is left
    // alone.
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return saved;
}

namespace {

bool EncodePng(HWND window, const std::wstring& path) {
    RECT rect = {};
    std::vector<BYTE> pixels;
    // GetWindowRect gives the frame included, in screen coordinates, which is what CopyScreen
    // expects.
    if (!::GetWindowRect(window, &rect) || !CopyScreen(rect, pixels)) {
        return false;
    }
    const auto width = static_cast<UINT>(rect.right - rect.left);
    const auto height = static_cast<UINT>(rect.bottom - rect.top);
    ComPointer<IWICImagingFactory> factory;
    ComPointer<IWICStream> stream;
    ComPointer<IWICBitmapEncoder> encoder;
    ComPointer<IWICBitmapFrameEncode> frame;
    // 32bppBGR matches the B, G, R, unused layout of CopyScreen's bytes; SetPixelFormat takes it
    // by pointer because the encoder may write back the format it chose.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    // The && chain stops at the first failing step and keeps WIC's order: stream on the file,
    // encoder on the stream, frame initialized and sized, pixels written with a stride of width *
    // 4, then frame and encoder committed.
    return SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()))) &&
           SUCCEEDED(factory->CreateStream(stream.Out())) &&
           SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) &&
           SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(frame.Out(), nullptr)) &&
           SUCCEEDED(frame->Initialize(nullptr)) && SUCCEEDED(frame->SetSize(width, height)) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(
               frame->WritePixels(height, width * 4, static_cast<UINT>(pixels.size()), pixels.data())) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

} // namespace

} // namespace kalmo::test
