// Writes a realistic folder tree for the cleanup benchmarks: folders of downloads with
// photos, documents, saved web pages with their _files folders and the names that repeat
// across folders (index.html, Thumbs.db, desktop.ini, style.css). The same seed always
// gives the same tree.
//
// Usage: make_tree DIR [FILES] [FOLDERS] [SEED]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, std::mt19937& random)
{
    std::uniform_int_distribution<int> size(32, 2048);
    std::string bytes(size(random), 'x');
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tree DIR [FILES] [FOLDERS] [SEED]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const int files = argc > 2 ? std::atoi(argv[2]) : 50000;
    const int folders = argc > 3 ? std::atoi(argv[3]) : 1000;
    std::mt19937 random(argc > 4 ? unsigned(std::atoi(argv[4])) : 20261214u);

    // Two levels: a few dozen top folders, each with its share of subfolders.
    std::vector<fs::path> places;
    const int top = std::max(1, folders / 20);
    for (int i = 0; int(places.size()) < folders; ++i) {
        const fs::path parent = root / ("download " + std::to_string(i % top));
        places.push_back(i < top ? parent : parent / ("set_" + std::to_string(i)));
    }
    for (const fs::path& place : places)
        fs::create_directories(place);

    const std::vector<std::string> kinds = {
        ".jpg", ".jpg", ".jpg", ".JPG", ".png", ".png", ".gif", ".webp", ".txt", ".pdf",
        ".docx", ".zip", ".mp4", ".mp3", ".css", ".js", ".json", ".log", ".tmp", ""};
    std::uniform_int_distribution<size_t> kind(0, kinds.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);

    int written = 0;
    for (size_t p = 0; p < places.size() && written < files; ++p) {
        const fs::path& place = places[p];
        const int share = (files - written) / int(places.size() - p);
        int here = 0;
        auto file = [&](const fs::path& path) { Write(path, random); ++here; ++written; };
        if (percent(random) < 30) { file(place / "Thumbs.db"); file(place / "desktop.ini"); }
        if (percent(random) < 20) file(place / "style.css");
        if (percent(random) < 15) { // a saved web page
            file(place / "index.html");
            fs::create_directories(place / "index_files");
            for (const char* name : {"style.css", "logo.png", "script.js", "photo.jpg"})
                file(place / "index_files" / name);
        }
        for (int n = 0; here < share; ++n) {
            const std::string ext = kinds[kind(random)];
            file(place / ((ext.empty() ? "README_" : "IMG_") + std::to_string(n) + ext));
        }
    }
    std::printf("%d files in %zu folders under %s\n", written, places.size(), root.c_str());
    return 0;
}
