/*
 * Turns measured figures into the text of a report: a median and fixed-decimal cells that
 * printTable lines up as a Markdown table, plus the machine's load and processor read from /proc.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

// Sorts its own copy, so the caller's values stay in round order; an even count gives the upper
// middle one, {1, 2, 3, 4} gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void printTable(const Row& header, const std::vector<Row>& rows)
{
    // One width per header cell, so no row may have more cells than the header.
    std::vector<std::size_t> widths(header.size());
    const auto widen = [&](const Row& row) {
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    };
    widen(header);
    for (const Row& row : rows)
        widen(row);
    const auto print = [&](const Row& row) {
        for (std::size_t c = 0; c < row.size(); ++c)
            std::printf(c == 0 ? "| %-*s " : "| %*s ", int(widths[c]), row[c].c_str());
        std::printf("|\n");
    };
    print(header);
    // Two more dashes than the width, for the spaces around each cell.
    for (std::size_t c = 0; c < widths.size(); ++c)
        std::printf("|%s", std::string(widths[c] + 2, '-').c_str());
    std::printf("|\n");
    for (const Row& row : rows)
        print(row);
}

double loadAverage()
{
    std::ifstream in("/proc/loadavg");
    // Stays 0 if the file cannot be read.
    double load = 0;
    in >> load;
    return load;
}

std::string processorName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown processor";
}
