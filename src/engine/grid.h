/*
 * Holds a rows × cols table in one flat vector, with cell (r, c) at index r * cols + c. Each row
 * is therefore contiguous, and row() can hand it out as a pointer. assign sizes and fills the
 * table, release frees its storage, and the defaulted operator== compares both dimensions and
 * every cell.
 */
#pragma once
// Dense row-major tables: one row per class or teacher, one column per slot (sentinels included).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::engine {

template <typename T>
class Grid {
public:
    Grid() = default;
    Grid(int rows, int cols, T value) { assign(rows, cols, value); }

    void assign(int rows, int cols, T value)
    {
        rows_ = rows;
        cols_ = cols;
        // The product is taken in size_t so a large table cannot overflow int, and every existing
        // cell is replaced by value.
        data_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), value);
    }
    void release()
    {
        rows_ = cols_ = 0;
        // Swapping with an empty vector also gives back the memory, which clear() would keep.
        std::vector<T>().swap(data_);
    }
    void fill(T value) { std::fill(data_.begin(), data_.end(), value); }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool empty() const { return data_.empty(); }
    bool contains(int row, int col) const { return row >= 0 && row < rows_ && col >= 0 && col < cols_; }

    // Unchecked: an index outside the table reads past its row or past the vector. contains() is
    // the test for that.
    T& operator()(int row, int col) { return data_[index(row, col)]; }
    const T& operator()(int row, int col) const { return data_[index(row, col)]; }
    T* row(int r) { return data_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_); }
    const T* row(int r) const { return data_.data() + static_cast<size_t>(r) * static_cast<size_t>(cols_); }

    const std::vector<T>& data() const { return data_; }
    std::vector<T>& data() { return data_; }

    bool operator==(const Grid&) const = default;

private:
    size_t index(int row, int col) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col);
    }

    int rows_ = 0;
    int cols_ = 0;
    std::vector<T> data_;
};

}  // namespace qv::engine
