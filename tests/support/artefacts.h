// The files the tests make and read: screenshots, what programs print,
// answers of the program's probe. They are kept in build/test/tests/artefacts,
// named after the test that made them.
#pragma once

#include <string>

// "<test>-<name><extension>" for the current test, such as a screenshot.
std::string artefact(const std::string& name, const std::string& extension = ".png");
// "<suite>.<test>-<pid><extension>" for the current test: one file of its
// kind per test and run, so that two runs of the suite from one build folder
// (or of one test) never write or truncate each other's files, as the log
// of what a program printed or its probe's questions and answers.
std::string testFile(const std::string& extension);
// "<test>-<name>-<when this run began>.log", for what a command printed: each
// run keeps its own, so that a failure's words outlive the next run.
std::string runLog(const std::string& name);
// What a file holds; empty if it cannot be read.
std::string readFile(const std::string& path);
