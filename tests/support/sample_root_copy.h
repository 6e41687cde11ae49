// The sample root for a test of its own: a copy of the root the build wrote beside the tests
// (kovra-mkroot writes it from the same writers and file list), so that a test pays for a copy
// of its files rather than for making every one of them again.
#pragma once

#include <string>

// Copies the sample root's files (the data archive and every file outside it that
// datagen::sample_root_files() lists, nothing else the build's root may hold) into dir, created
// when missing; false with a message when one cannot be copied. A test that damages a file or
// leaves one out writes its root with datagen::write_root and its edit instead.
bool copy_sample_root(const std::string& dir, std::string* error);
