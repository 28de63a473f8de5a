// What the benchmarks print: figures, medians and Markdown tables, and the
// machine they ran on.
#pragma once

#include <string>
#include <vector>

double median(std::vector<double> values);
// `value` with `decimals` decimals.
std::string fixed(double value, int decimals);

using Row = std::vector<std::string>;
// A Markdown table: the first column to the left, the figures to the right.
void printTable(const Row& header, const std::vector<Row>& rows);

// The load average over the last minute.
double loadAverage();
std::string processorName();
