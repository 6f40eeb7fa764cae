#pragma once

namespace kelvaro::sqlite {

class Connection;

// A transaction on a connection, rolled back unless commit() is reached: after a failure, an
// exception or a crash the file is as it was before it began.
class Transaction {
public:
    // Deferred takes the write lock with the first write; Immediate takes it (or waits for it)
    // at once, before anything changes.
    enum class Kind { Deferred, Immediate };

    // Begins it. Throws Error.
    explicit Transaction(Connection& connection, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws Error when the commit fails; the transaction is then rolled back.
    void commit();

private:
    void rollback() noexcept;

    Connection& m_connection;
    bool m_open = true;
};

} // namespace kelvaro::sqlite
