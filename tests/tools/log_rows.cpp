// Reads the text rows of a log from a picture: for each band of lit pixel rows in the given
// rectangle, top to bottom, the nearest of the named colours and the band's width, so that
// a system test can tell lost, joined or cut lines from the pixels alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // rows of width × 3 bytes
  const unsigned char* At(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
};

// A binary PPM ("P6", maximum 255) as ImageMagick writes it.
bool ReadPpm(const char* path, Picture& picture) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  in >> magic >> picture.width >> picture.height >> maximum;
  if (!in || magic != "P6" || maximum != 255 || picture.width <= 0 || picture.height <= 0) {
    return false;
  }
  in.get();  // the one blank after the header
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()),
          static_cast<std::streamsize>(picture.rgb.size()));
  return static_cast<std::size_t>(in.gcount()) == picture.rgb.size();
}

struct Named {
  std::string name;
  double r = 0, g = 0, b = 0;
};

bool ParseNamed(std::string_view text, Named& named) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos || text.size() != equals + 7) return false;
  named.name = text.substr(0, equals);
  const unsigned long value =
      std::strtoul(std::string(text.substr(equals + 1)).c_str(), nullptr, 16);
  named.r = static_cast<double>((value >> 16) & 255);
  named.g = static_cast<double>((value >> 8) & 255);
  named.b = static_cast<double>(value & 255);
  return true;
}

constexpr int kLit = 64;  // a channel above this on the black log is ink

bool Lit(const unsigned char* p) { return p[0] > kLit || p[1] > kLit || p[2] > kLit; }

// The name whose colour points the same way as the summed ink of the band.
const std::string& Nearest(const std::vector<Named>& colours, double r, double g, double b) {
  static const std::string unknown = "?";
  const std::string* best = &unknown;
  double bestCosine = 0;
  for (const Named& c : colours) {
    const double dot = r * c.r + g * c.g + b * c.b;
    const double norms =
        std::sqrt(r * r + g * g + b * b) * std::sqrt(c.r * c.r + c.g * c.g + c.b * c.b);
    if (norms > 0 && dot / norms > bestCosine) {
      bestCosine = dot / norms;
      best = &c.name;
    }
  }
  return *best;
}

}  // namespace

int main(int argc, char** argv) {
  Picture picture;
  std::vector<Named> colours;
  for (int i = 6; i < argc; ++i) {
    Named named;
    if (!ParseNamed(argv[i], named)) argc = 0;
    colours.push_back(named);
  }
  if (argc < 7 || !ReadPpm(argv[1], picture)) {
    std::fputs(
        "usage: log_rows PICTURE.ppm X Y W H NAME=RRGGBB...\n"
        "prints, top to bottom, one line per text row of the rectangle: the nearest\n"
        "NAME, the row's left and right ink column and its top and bottom pixel row\n",
        stderr);
    return 2;
  }
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]);
  const int x1 = std::min(picture.width, x0 + std::atoi(argv[4]));
  const int y1 = std::min(picture.height, y0 + std::atoi(argv[5]));
  int top = -1, left = 0, right = 0;
  double r = 0, g = 0, b = 0;
  for (int y = y0; y <= y1; ++y) {
    bool any = false;
    for (int x = x0; y < y1 && x < x1; ++x) {
      const unsigned char* p = picture.At(x, y);
      if (!Lit(p)) continue;
      if (!any && top < 0) left = right = x;
      any = true;
      left = std::min(left, x);
      right = std::max(right, x);
      r += p[0];
      g += p[1];
      b += p[2];
    }
    if (any && top < 0) top = y;
    if (!any && top >= 0) {
      std::printf("%s %d %d %d %d\n", Nearest(colours, r, g, b).c_str(), left - x0, right - x0,
                  top - y0, y - 1 - y0);
      top = -1;
      r = g = b = 0;
    }
  }
  return 0;
}
