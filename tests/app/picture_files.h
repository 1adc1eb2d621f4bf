// Test helper: picture files made byte by byte, good ones and hostile ones.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdint>

inline QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(90);
  if (!writer.write(image)) qFatal("cannot write %s: %s", format, qPrintable(writer.errorString()));
  return bytes;
}

inline std::uint32_t littleEndian32(const QByteArray& bytes, qsizetype at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uchar>(bytes[at + i]);
  return value;
}

inline void appendLittleEndian(QByteArray& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Qt writes no GIF, so one is put together here: a colour table of up to four
// entries and one picture covering the screen. The LZW codes restart every two
// pixels, which keeps them 3 bits wide.
inline QByteArray gif(const QImage& indexed, int transparentIndex = -1) {
  QByteArray bytes("GIF89a");
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.width()), 2);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.height()), 2);
  bytes.append("\x81\x00\x00", 3);  // a global table of 4 colours
  for (int i = 0; i < 4; ++i) {
    const QRgb c = i < indexed.colorCount() ? indexed.color(i) : 0;
    bytes.append(static_cast<char>(qRed(c))).append(static_cast<char>(qGreen(c))).append(static_cast<char>(qBlue(c)));
  }
  if (transparentIndex >= 0) bytes.append("\x21\xF9\x04\x01\x00\x00", 6).append(static_cast<char>(transparentIndex)).append('\0');
  bytes.append(',');
  appendLittleEndian(bytes, 0, 4);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.width()), 2);
  appendLittleEndian(bytes, static_cast<std::uint32_t>(indexed.height()), 2);
  bytes.append('\0').append('\2');  // no local table; 2-bit LZW: clear 4, end 5
  QByteArray data;
  std::uint32_t pending = 0;
  int bits = 0;
  const auto code = [&](std::uint32_t c) {
    pending |= c << bits;
    for (bits += 3; bits >= 8; bits -= 8, pending >>= 8) data.append(static_cast<char>(pending & 0xFF));
  };
  for (int i = 0; i < indexed.width() * indexed.height(); ++i) {
    if (i % 2 == 0) code(4);
    code(indexed.pixelIndex(i % indexed.width(), i / indexed.width()));
  }
  code(5);
  if (bits > 0) data.append(static_cast<char>(pending));
  for (qsizetype at = 0; at < data.size(); at += 255) {
    const QByteArray block = data.mid(at, 255);
    bytes.append(static_cast<char>(block.size())).append(block);
  }
  return bytes.append('\0').append(';');
}

// A run-length BMP, 8 bits a pixel; rle holds the coded rows, bottom row first.
inline QByteArray rleBmp(int width, int height, const QList<QRgb>& palette, const QByteArray& rle) {
  const auto offset = static_cast<std::uint32_t>(14 + 40 + 4 * palette.size());
  QByteArray bytes("BM");
  appendLittleEndian(bytes, offset + static_cast<std::uint32_t>(rle.size()), 4);
  appendLittleEndian(bytes, 0, 4);
  appendLittleEndian(bytes, offset, 4);
  for (const std::uint32_t field : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
    appendLittleEndian(bytes, field, 4);
  appendLittleEndian(bytes, 1, 2);  // planes
  appendLittleEndian(bytes, 8, 2);  // bits a pixel
  for (const std::uint32_t field : {1u, static_cast<std::uint32_t>(rle.size()), 2835u, 2835u,
                                    static_cast<std::uint32_t>(palette.size()), 0u})
    appendLittleEndian(bytes, field, 4);
  for (const QRgb c : palette) appendLittleEndian(bytes, c & 0xFFFFFF, 4);
  return bytes.append(rle);
}

// A GIF whose screen and picture claim width x height, with a single pixel of data.
inline QByteArray gifClaiming(int width, int height) {
  QImage dot(1, 1, QImage::Format_Indexed8);
  dot.setColorTable({qRgb(255, 0, 0)});
  dot.fill(0);
  QByteArray bytes = gif(dot);
  const qsizetype picture = 6 + 7 + 12 + 1 + 4;  // header, screen, colour table, ',', position
  for (const qsizetype at : {qsizetype{6}, picture}) {
    bytes[at] = static_cast<char>(width & 0xFF);
    bytes[at + 1] = static_cast<char>(width >> 8);
    bytes[at + 2] = static_cast<char>(height & 0xFF);
    bytes[at + 3] = static_cast<char>(height >> 8);
  }
  return bytes;
}

