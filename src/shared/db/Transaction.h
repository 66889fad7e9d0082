#pragma once

namespace zorvik {

class Database;

// The one pattern of every multi-step change. An open transaction is joined,
// not nested; a scope left without commit rolls the whole change back, and a
// joined scope's commit ends the transaction as the outer one's would.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool joined() const { return !owner_; }

private:
    Database& db_;
    bool owner_ = false;
    bool done_ = false;
};

} // namespace zorvik
