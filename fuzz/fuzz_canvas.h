// A small 32-bit drawing surface for the fuzz targets that draw what they read.
#pragma once
#include "win/gdi.h"

// Owns a memory DC with a DIB section selected into it for the object's whole life.
struct FuzzCanvas {
  FuzzCanvas(int width, int height) : dc(win::CreateCompatibleDC(nullptr)) {
    win::BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // Negative height makes the rows run top-down.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    old = win::SelectObject(dc, bmp);
  }
  ~FuzzCanvas() {
    // The bitmap must leave the DC first: GDI refuses to delete a selected one.
    win::SelectObject(dc, old);
    win::DeleteObject(bmp);
    win::DeleteDC(dc);
  }
  FuzzCanvas(const FuzzCanvas&) = delete;
  FuzzCanvas& operator=(const FuzzCanvas&) = delete;
  win::HDC dc;
  win::HBITMAP bmp;
  win::HGDIOBJ old;
};
