/*
 * Gives each test a freshly started I/O layer, a temporary file as the stream of unit 6, and a
 * directory for the files it connects. SetUp opens that stream before restart_layer, because the
 * restart assigns it to unit 6. TearDown resets the layer while the stream is still open, then
 * closes it and removes the directory.
 */
#include "layer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

void LayerTest::SetUp() {
    console_ = std::tmpfile();
    restart_layer();
    static int counter;
    dir_ = (std::filesystem::temp_directory_path() /
            ("cdmg2csv-layer-" + std::to_string(getpid()) + "-" + std::to_string(++counter)))
               .string();
    std::filesystem::create_directories(dir_);
}

void LayerTest::TearDown() {
    reset_layer();
    if (console_) std::fclose(console_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void LayerTest::restart_layer() {
    reset_layer();
    f_init();
    f__units[6].stream = console_;
}

std::string LayerTest::console() const {
    std::fflush(console_);
    std::rewind(console_);
    std::string s;
    // Reading on to EOF leaves the stream at its end, where C lets a write follow directly, so a
    // test can look midway and go on.
    for (int c; (c = std::fgetc(console_)) != EOF;)
        s += static_cast<char>(c);
    return s;
}

std::string LayerTest::connect(std::int32_t unit, const std::string& content, const char* stat) {
    static int counter;
    const std::string path = dir_ + "/file" + std::to_string(++counter);
    std::ofstream(path, std::ios::binary) << content;
    std::string field = path;
    // The name is handed over as a blank-padded field of 80 columns; a longer path would be cut.
    field.resize(80, ' ');
    const olist o{0, unit, field.c_str(), 80, stat, nullptr, nullptr, 0, nullptr};
    EXPECT_EQ(f_open(&o), 0);
    return path;
}

void LayerTest::write_record(float value) {
    const cilist c{0, 11, 0, "(F7.3)", 0};
    const std::int32_t one = 1;
    s_wsfe(&c);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
    e_wsfe();
}

std::string LayerTest::file_content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
