// Recursive-descent parser with the operator precedence of spreadsheets:
// comparison < & < + - < * / < ^ < unary minus < percent.
#include "workbook/formula_parser.h"

#include "foundation/tolva_exception.h"

namespace workbook {

namespace {
using NodePtr = std::unique_ptr<FormulaNode>;

// Each precedence level is a method that parses its operands through the next tighter one, from
// comparison() down to primary(). Parentheses and arguments start again at comparison(). All
// methods share the token position pos_, and the code relies on the token list ending with an End
// token, which nothing consumes. A syntax error leaves through fail() as an exception, after which
// the parser is not used again.
class Parser {
 public:
  Parser(std::string_view text, FormulaSyntax syntax) : text_(text), tokens_(tokenizeFormula(text, syntax)) {}

  NodePtr run() {
    if (peek().kind == FormulaTokenKind::End) fail("empty formula");
    NodePtr n = comparison();
    // A complete expression may be followed by leftovers, as in "1 2"; without this test they
    // would be dropped silently.
    if (peek().kind != FormulaTokenKind::End) fail("unexpected text");
    return n;
  }

 private:
  const FormulaToken& peek() const { return tokens_[pos_]; }
  const FormulaToken& take() { return tokens_[pos_++]; }
  bool isOperator(std::initializer_list<std::string_view> ops) const {
    if (peek().kind != FormulaTokenKind::Operator) return false;
    for (auto op : ops)
      if (peek().text == op) return true;
    return false;
  }

  // Reports the next unread token, with its zero-based byte offset turned into a position from 1:
  // begin 3 is shown as position 4.
  [[noreturn]] void fail(const char* what) const {
    throw ETolvaException(TError::Err_invalid_value,
                          {std::string("Formula error: ") + what + " at position " +
                           std::to_string(peek().begin + 1) + " in \"" + std::string(text_) + "\""});
  }

  static NodePtr binary(std::string op, NodePtr a, NodePtr b) {
    auto n = std::make_unique<FormulaNode>();
    n->kind = FormulaNode::Kind::Binary;
    n->text = std::move(op);
    n->children.push_back(std::move(a));
    n->children.push_back(std::move(b));
    return n;
  }

  // Folds equal operators from the left, so 10-4-3 is (10-4)-3 = 3. The power operator uses it
  // too: 2^3^2 is (2^3)^2 = 64.
  template <typename Next>
  NodePtr leftAssoc(std::initializer_list<std::string_view> ops, Next next) {
    NodePtr n = (this->*next)();
    while (isOperator(ops)) {
      std::string op = take().text;
      n = binary(op, std::move(n), (this->*next)());
    }
    return n;
  }

  // Every parenthesis and argument comes back through here, which is why nesting is counted at
  // this level. The formula itself takes the first level, so 199 nested parentheses pass and one
  // more fails.
  NodePtr comparison() {
    // Nesting is bounded so that a hostile formula cannot exhaust the stack.
    if (++depth_ > kMaxDepth) fail("formula nested too deeply");
    NodePtr n = leftAssoc({"=", "<>", "<", ">", "<=", ">="}, &Parser::concat);
    --depth_;
    return n;
  }
  NodePtr concat() { return leftAssoc({"&"}, &Parser::additive); }
  NodePtr additive() { return leftAssoc({"+", "-"}, &Parser::multiplicative); }
  NodePtr multiplicative() { return leftAssoc({"*", "/"}, &Parser::power); }
  NodePtr power() { return leftAssoc({"^"}, &Parser::unary); }

  // A sign binds tighter than "^", so -2^2 is (-2)^2 = 4, and 2^-3 needs no parentheses. Percent
  // signs are taken before the sign is applied: -50% is -(50%).
  NodePtr unary() {
    if (isOperator({"-", "+"})) {
      // A run of signs such as "---1" recurses without passing comparison(), so it has to count
      // its own depth.
      if (++depth_ > kMaxDepth) fail("formula nested too deeply");
      auto n = std::make_unique<FormulaNode>();
      n->kind = FormulaNode::Kind::Unary;
      n->text = take().text;
      n->children.push_back(unary());
      --depth_;
      return n;
    }
    NodePtr n = primary();
    // Percent signs may repeat, each wrapping the node so far: 50%% is 0.005.
    while (isOperator({"%"})) {
      take();
      auto p = std::make_unique<FormulaNode>();
      p->kind = FormulaNode::Kind::Percent;
      p->children.push_back(std::move(n));
      n = std::move(p);
    }
    return n;
  }

  NodePtr primary() {
    // Stays valid after take(), which only advances pos_ and leaves the token list unchanged.
    const FormulaToken& t = peek();
    auto n = std::make_unique<FormulaNode>();
    switch (t.kind) {
      case FormulaTokenKind::Number:
        n->kind = FormulaNode::Kind::Literal;
        n->value = FormulaValue::number(take().number);
        return n;
      case FormulaTokenKind::Text:
        n->kind = FormulaNode::Kind::Literal;
        n->value = FormulaValue::text(take().text);
        return n;
      case FormulaTokenKind::Bool:
        n->kind = FormulaNode::Kind::Literal;
        // A Bool token carries its value in the number field, with 0 for false.
        n->value = FormulaValue::boolean(take().number != 0);
        return n;
      case FormulaTokenKind::Error:
        n->kind = FormulaNode::Kind::Literal;
        n->value = FormulaValue::error(take().error);
        return n;
      case FormulaTokenKind::Reference:
        n->kind = FormulaNode::Kind::Reference;
        n->ref = take().ref;
        return n;
      case FormulaTokenKind::Name:
        n->kind = FormulaNode::Kind::Name;
        n->text = take().text;
        return n;
      case FormulaTokenKind::Function: return call();
      case FormulaTokenKind::LeftParen: {
        take();
        NodePtr inner = comparison();
        if (peek().kind != FormulaTokenKind::RightParen) fail("missing )");
        take();
        // Parentheses leave no node of their own. A range in parentheses is therefore still a
        // Reference node and SUM((A1:A3)) walks it as one.
        return inner;
      }
      default: fail("missing operand");
    }
  }

  NodePtr call() {
    auto n = std::make_unique<FormulaNode>();
    n->kind = FormulaNode::Kind::Call;
    n->text = take().text;
    if (peek().kind != FormulaTokenKind::LeftParen) fail("missing (");
    take();
    // Empty parentheses mean no arguments at all; the loop below would record one missing argument
    // instead.
    if (peek().kind == FormulaTokenKind::RightParen) {
      take();
      return n;
    }
    while (true) {
      // The separator is only looked at here and consumed below. F(1,,2) gets three children with
      // a Missing one in the middle, and F(1,) gets two, the second Missing.
      if (peek().kind == FormulaTokenKind::Comma || peek().kind == FormulaTokenKind::RightParen) {
        n->children.push_back(std::make_unique<FormulaNode>());  // a missing argument
      } else {
        n->children.push_back(comparison());
      }
      if (peek().kind == FormulaTokenKind::Comma) {
        take();
        continue;
      }
      if (peek().kind == FormulaTokenKind::RightParen) {
        take();
        return n;
      }
      fail("missing ) after arguments");
    }
  }

  // Used for error messages only. It is a view, so the caller's text must live until run()
  // returns.
  std::string_view text_;
  std::vector<FormulaToken> tokens_;
  size_t pos_ = 0;
  // Open levels of comparison() and signed unary() together; each lowers it again on its normal
  // return.
  int depth_ = 0;
  static constexpr int kMaxDepth = 200;
};
}  // namespace

std::unique_ptr<FormulaNode> parseFormula(std::string_view text, FormulaSyntax syntax) {
  return Parser(text, syntax).run();
}

// Visits a node before its children, and children are stored left to right, which gives the order
// of the text. Names are not resolved, so a reference behind a defined name is not included.
void collectFormulaRefs(const FormulaNode& node, std::vector<FormulaRef>& out) {
  if (node.kind == FormulaNode::Kind::Reference) out.push_back(node.ref);
  for (const auto& c : node.children) collectFormulaRefs(*c, out);
}

}  // namespace workbook
