/*
 * Turns the token list into a syntax tree by recursive descent, with one token of lookahead in
 * nearly every choice, and gives up at the first fault. `module` reads declarations, function
 * bodies go through blocks and statements, and expressions pass down a ladder of methods, from the
 * loosest operators to the tightest. They share a cursor into the tokens and a nesting count,
 * which bounds both the recursion and the depth of the tree. Constructs outside the subset are
 * refused by name where they would begin, so that the message says more than "unexpected token".
 */
#include "gpu/wgsl/parser.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace loam::wgsl {
namespace {

// Words that name a feature outside the translated subset, each with the message that refuses it.
struct Refusal {
  std::string_view word;
  std::string_view message;
};
// Looked up where a statement begins, before anything else is tried; otherwise `loop {` would be
// read as a name and fail as a missing assignment.
constexpr std::array kRefusedStatements = {
    Refusal{"switch", "`switch` is not supported"},     Refusal{"loop", "`loop` is not supported"},
    Refusal{"while", "`while` is not supported"},       Refusal{"break", "`break` is not supported"},
    Refusal{"continue", "`continue` is not supported"}, Refusal{"continuing", "`continuing` is not supported"},
};
// Looked up where a declaration begins, after its attributes.
constexpr std::array kRefusedDecls = {
    Refusal{"override", "`override` declarations are not supported"},
    Refusal{"alias", "type aliases are not supported"},
    Refusal{"enable", "`enable` directives are not supported"},
    Refusal{"requires", "`requires` directives are not supported"},
    Refusal{"diagnostic", "`diagnostic` directives are not supported"},
    Refusal{"const_assert", "`const_assert` is not supported"},
    Refusal{"let", "`let` is not allowed at module scope"},
};

// `ident` refuses these as names. The element type is spelled out so that the search compares text
// and not pointers.
constexpr std::array<std::string_view, 26> kKeywords = {
    "alias",    "break",    "case",   "const",  "const_assert", "continue", "continuing", "default", "diagnostic",
    "discard",  "else",     "enable", "false",  "fn",           "for",      "if",         "let",     "loop",
    "override", "requires", "return", "struct", "switch",       "true",     "var",        "while"};

class Parser {
 public:
  Parser(std::string_view path, std::vector<Token> tokens) : path_(path), tokens_(std::move(tokens)) {}

  Result<Module> module() {
    Module m;
    while (peek().kind != TokenKind::End) {
      // Attributes come before the word that tells which declaration follows, so they are read
      // first and then handed on or refused.
      std::vector<Attribute> attributes;
      LOAM_TRY(parse_attributes(attributes));
      // Stays good while the cursor moves: it refers to an element of `tokens_`, which never grows
      // or shrinks.
      const Token& t = peek();
      for (const Refusal& r : kRefusedDecls) {
        if (is_word(r.word)) return fail(t.pos, r.message);
      }
      if (is_word("struct")) {
        LOAM_TRY(no_attributes(attributes));
        StructDecl s;
        LOAM_TRY(parse_struct(s));
        m.structs.push_back(std::move(s));
      } else if (is_word("var")) {
        GlobalVar g;
        g.attributes = std::move(attributes);
        LOAM_TRY(parse_global(g));
        m.globals.push_back(std::move(g));
      } else if (is_word("const")) {
        LOAM_TRY(no_attributes(attributes));
        ConstDecl c;
        // `next` returns the token it steps over, so this both consumes the keyword and records
        // its place.
        c.pos = next().pos;
        LOAM_TRY(ident(c.name));
        if (accept(":")) {
          TypeExpr type;
          LOAM_TRY(parse_type(type));
          c.type = std::move(type);
        }
        LOAM_TRY(expect("="));
        c.value = LOAM_TRY(parse_expression());
        LOAM_TRY(expect(";"));
        m.consts.push_back(std::move(c));
      } else if (is_word("fn")) {
        FunctionDecl f;
        LOAM_TRY(parse_function(f, std::move(attributes)));
        m.functions.push_back(std::move(f));
      } else if (t.kind == TokenKind::Punct && t.text == ";") {
        next();
      } else {
        return fail(t.pos, fmt::format("expected a declaration, found {}", describe(t)));
      }
    }
    return m;
  }

 private:
  // Counts one level of nesting for as long as it lives.
  class Nest {
   public:
    explicit Nest(int& depth) : depth_(depth) { ++depth_; }
    ~Nest() { --depth_; }
    // A copy would lower the count a second time when it was destroyed.
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    int& depth_;
  };

  // Called just after the count is raised. A depth equal to kMaxNesting still passes; one more is
  // refused.
  Result<void> check_depth(Pos pos) const {
    if (depth_ > kMaxNesting) return fail(pos, fmt::format("nesting is deeper than {} levels", kMaxNesting));
    return {};
  }

  // Looking past the end gives the last token, End, so callers need no bounds checks. This relies
  // on the lexer never returning an empty list.
  const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(i_ + ahead, tokens_.size() - 1)]; }
  // The cursor stays on the last token once there, so repeated calls at the end keep returning
  // End. The reference is to the token stepped over, not to the new current one.
  const Token& next() {
    const Token& t = tokens_[i_];
    if (i_ + 1 < tokens_.size()) ++i_;
    return t;
  }
  bool is_punct(std::string_view p, std::size_t ahead = 0) const {
    const Token& t = peek(ahead);
    return t.kind == TokenKind::Punct && t.text == p;
  }
  // Matches Ident tokens, which is how keywords arrive from the lexer.
  bool is_word(std::string_view w) const { return peek().kind == TokenKind::Ident && peek().text == w; }
  // Consumes the mark if it is there and otherwise leaves the cursor alone, which suits optional
  // parts and the commas of lists.
  bool accept(std::string_view p) {
    if (!is_punct(p)) return false;
    next();
    return true;
  }

  static std::string describe(const Token& t) {
    switch (t.kind) {
      case TokenKind::End: return "the end of the text";
      case TokenKind::Ident: return fmt::format("`{}`", t.text);
      default: return fmt::format("'{}'", t.text);
    }
  }

  std::unexpected<Error> fail(Pos pos, std::string_view what) const {
    return std::unexpected(error_at(path_, pos, what));
  }

  Result<void> expect(std::string_view p) {
    if (accept(p)) return {};
    return fail(peek().pos, fmt::format("expected '{}', found {}", p, describe(peek())));
  }

  // A '>' closing a template list; a '>>' or '>=' is split so that nested lists close one at a time.
  Result<void> expect_template_close() {
    // In `array<vec2<f32>>` the inner list finds `>>`, cuts it to `>` one column further on and
    // leaves the cursor there; the outer list then consumes that `>`. In `var a: vec2<f32>= b` the
    // `>=` leaves `=` for the initialiser. The token is changed in place, so this must be called
    // only where a list has to close.
    Token& t = tokens_[i_];
    if (t.kind == TokenKind::Punct && t.text.size() > 1 && t.text[0] == '>' && (t.text == ">>" || t.text == ">=")) {
      t.text.erase(0, 1);
      ++t.pos.col;
      return {};
    }
    return expect(">");
  }

  Result<void> ident(std::string& out) {
    const Token& t = peek();
    if (t.kind != TokenKind::Ident) return fail(t.pos, fmt::format("expected a name, found {}", describe(t)));
    if (std::find(kKeywords.begin(), kKeywords.end(), t.text) != kKeywords.end()) {
      return fail(t.pos, fmt::format("`{}` is a keyword, not a name", t.text));
    }
    // The name is copied out and the cursor moved only once both checks have passed.
    out = next().text;
    return {};
  }

  Result<void> no_attributes(const std::vector<Attribute>& attributes) const {
    if (!attributes.empty()) {
      return fail(attributes.front().pos, fmt::format("attribute `@{}` is not allowed here", attributes.front().name));
    }
    return {};
  }

  Result<void> parse_attributes(std::vector<Attribute>& out) {
    while (is_punct("@")) {
      Attribute a;
      // The attribute's place is that of its `@`, not of its name.
      a.pos = next().pos;
      LOAM_TRY(ident(a.name));
      if (a.name == "compute") return fail(a.pos, "compute shaders are not supported");
      if (accept("(")) {
        // Testing for `)` at the top of each round lets both `()` and a trailing comma through.
        while (!is_punct(")")) {
          const Token& t = peek();
          if (t.kind == TokenKind::End) return fail(t.pos, "unterminated attribute");
          if (t.kind != TokenKind::Ident && t.kind != TokenKind::Int) {
            return fail(t.pos, fmt::format("attribute arguments must be names or integers, found {}", describe(t)));
          }
          // Arguments are kept as raw tokens; what they mean for a given attribute is not decided
          // here.
          a.args.push_back(next());
          if (!accept(",")) break;
        }
        LOAM_TRY(expect(")"));
      }
      out.push_back(std::move(a));
    }
    return {};
  }

  Result<void> parse_type(TypeExpr& out) {
    // Types nest through their parameters, so each level counts against the shared limit.
    Nest nest(depth_);
    LOAM_TRY(check_depth(peek().pos));
    out.pos = peek().pos;
    LOAM_TRY(ident(out.name));
    if (out.name == "ptr") return fail(out.pos, "pointers are not supported");
    if (accept("<")) {
      while (true) {
        // An integer is kept apart from the type parameters: `array<f32, 3>` gives one parameter,
        // `f32`, and a count of 3. A name in the same place, as in `array<f32, N>`, is read as a
        // type and becomes a second parameter.
        if (peek().kind == TokenKind::Int) {
          out.count = next().int_value;
        } else {
          TypeExpr param;
          LOAM_TRY(parse_type(param));
          out.params.push_back(std::move(param));
        }
        if (!accept(",")) break;
        if (is_punct(">")) break;  // a trailing comma
      }
      LOAM_TRY(expect_template_close());
    }
    return {};
  }

  // `@attributes name: type`, as struct members and parameters are written.
  Result<void> parse_declared(std::vector<Attribute>& attributes, Pos& pos, std::string& name, TypeExpr& type) {
    LOAM_TRY(parse_attributes(attributes));
    // The position is that of the name, after any attributes.
    pos = peek().pos;
    LOAM_TRY(ident(name));
    LOAM_TRY(expect(":"));
    return parse_type(type);
  }

  // Struct members or parameters up to `close`, which is consumed; a trailing comma is allowed.
  template <typename Item>
  Result<void> parse_declared_list(std::string_view close, std::vector<Item>& out) {
    // An empty list passes at once. Without a comma the loop ends, and a missing `close` is
    // reported by the `expect` below.
    while (!is_punct(close)) {
      Item item;
      LOAM_TRY(parse_declared(item.attributes, item.pos, item.name, item.type));
      out.push_back(std::move(item));
      if (!accept(",")) break;
    }
    return expect(close);
  }

  Result<void> parse_struct(StructDecl& s) {
    s.pos = next().pos;
    LOAM_TRY(ident(s.name));
    LOAM_TRY(expect("{"));
    LOAM_TRY(parse_declared_list("}", s.members));
    // The semicolon after a struct is optional, so the result is not looked at.
    accept(";");
    return {};
  }

  Result<void> parse_global(GlobalVar& g) {
    g.pos = next().pos;
    if (accept("<")) {
      std::string space;
      // Saved before the word is consumed, so that the refusals below point at the address space.
      const Pos at = peek().pos;
      LOAM_TRY(ident(space));
      if (space == "storage") return fail(at, "storage buffers are not supported");
      if (space == "workgroup") return fail(at, "workgroup variables are not supported");
      if (space == "private") return fail(at, "module-scope `var<private>` is not supported");
      if (space != "uniform") return fail(at, fmt::format("unknown address space `{}`", space));
      // Tested ahead of the closing `>`, so that `var<uniform, read>` is told of the access mode
      // and not of a missing bracket.
      if (is_punct(",")) return fail(peek().pos, "access modes are not supported");
      LOAM_TRY(expect_template_close());
      // Set only for `var<uniform>`; a plain `var` leaves it as the declaration was created.
      g.uniform = true;
    }
    LOAM_TRY(ident(g.name));
    LOAM_TRY(expect(":"));
    LOAM_TRY(parse_type(g.type));
    if (is_punct("=")) return fail(peek().pos, "module-scope variables cannot have initialisers");
    LOAM_TRY(expect(";"));
    return {};
  }

  Result<void> parse_function(FunctionDecl& f, std::vector<Attribute> attributes) {
    f.pos = next().pos;
    // Only the stage is taken from the attributes; any name other than these two is a fault at its
    // `@`.
    for (const Attribute& a : attributes) {
      if (a.name == "vertex") {
        f.stage = Stage::Vertex;
      } else if (a.name == "fragment") {
        f.stage = Stage::Fragment;
      } else {
        return fail(a.pos, fmt::format("attribute `@{}` is not supported on functions", a.name));
      }
    }
    LOAM_TRY(ident(f.name));
    LOAM_TRY(expect("("));
    LOAM_TRY(parse_declared_list(")", f.params));
    if (accept("->")) {
      // These belong to the returned value, as in `-> @location(0) vec4<f32>`, and are stored
      // apart from the function's own.
      LOAM_TRY(parse_attributes(f.result_attributes));
      TypeExpr result;
      LOAM_TRY(parse_type(result));
      // Without an arrow the result is left unset.
      f.result = std::move(result);
    }
    LOAM_TRY(parse_block(f.body));
    return {};
  }

  Result<void> parse_block(std::vector<StmtPtr>& out) {
    Nest nest(depth_);
    LOAM_TRY(check_depth(peek().pos));
    LOAM_TRY(expect("{"));
    while (!is_punct("}")) {
      // Needed for the loop to end on unclosed text with a clear message, since the cursor never
      // moves past End.
      if (peek().kind == TokenKind::End) return fail(peek().pos, "expected '}', found the end of the text");
      // Stray semicolons are dropped and leave no statement in the tree.
      if (accept(";")) continue;
      StmtPtr s;
      s = LOAM_TRY(parse_statement());
      out.push_back(std::move(s));
    }
    next();
    return {};
  }

  Result<StmtPtr> parse_statement() {
    // Filled in directly for the keyword statements; the last case replaces it with the node
    // `parse_simple` makes.
    auto s = std::make_unique<Stmt>();
    const Token& t = peek();
    s->pos = t.pos;
    for (const Refusal& r : kRefusedStatements) {
      if (is_word(r.word)) return fail(t.pos, r.message);
    }
    if (is_punct("@")) return fail(t.pos, "attributes on statements are not supported");
    if (is_punct("{")) {
      s->kind = StmtKind::Block;
      // A nested block is a statement of its own and is not merged into the block around it, so
      // the tree still shows where its scope ends.
      LOAM_TRY(parse_block(s->body));
      return s;
    }
    if (is_word("if")) {
      LOAM_TRY(parse_if(*s));
      return s;
    }
    if (is_word("for")) {
      next();
      s->kind = StmtKind::For;
      LOAM_TRY(expect("("));
      // Each of the three header parts may be missing and is then left unset, so `for (;;)` sets
      // none of them. The semicolons are read here because `parse_simple` leaves its end to the
      // caller.
      if (!is_punct(";")) s->init = LOAM_TRY(parse_simple());
      LOAM_TRY(expect(";"));
      if (!is_punct(";")) s->value = LOAM_TRY(parse_expression());
      LOAM_TRY(expect(";"));
      if (!is_punct(")")) s->update = LOAM_TRY(parse_simple());
      LOAM_TRY(expect(")"));
      // The body must be in braces; a single statement in their place is refused by `parse_block`.
      LOAM_TRY(parse_block(s->body));
      return s;
    }
    if (is_word("return")) {
      next();
      s->kind = StmtKind::Return;
      if (!is_punct(";")) s->value = LOAM_TRY(parse_expression());
      LOAM_TRY(expect(";"));
      return s;
    }
    if (is_word("discard")) {
      next();
      s->kind = StmtKind::Discard;
      LOAM_TRY(expect(";"));
      return s;
    }
    s = LOAM_TRY(parse_simple());
    LOAM_TRY(expect(";"));
    return s;
  }

  Result<void> parse_if(Stmt& s) {
    // Each `else if` is read inside the call for the `if` before it, so a long chain uses up
    // nesting just as nested blocks do.
    Nest nest(depth_);
    LOAM_TRY(check_depth(peek().pos));
    // Set here and not by the caller, because the node made for an `else if` arrives without a
    // position.
    s.pos = next().pos;
    s.kind = StmtKind::If;
    // Parentheses are not required; where written they are just part of the expression, which ends
    // at the `{`.
    s.value = LOAM_TRY(parse_expression());
    LOAM_TRY(parse_block(s.body));
    if (is_word("else")) {
      next();
      if (is_word("if")) {
        auto nested = std::make_unique<Stmt>();
        LOAM_TRY(parse_if(*nested));
        // An `else if` becomes the single statement of the outer else body: `if a {} else if b {}
        // else {}` is an If whose else body holds one If, and that one has the last block as its
        // own else body.
        s.else_body.push_back(std::move(nested));
      } else {
        LOAM_TRY(parse_block(s.else_body));
      }
    }
    return {};
  }

  // Declarations, assignments and increments: the statements a `for` header may hold too.
  Result<StmtPtr> parse_simple() {
    // The closing mark is left for the caller, because it differs: `;` after a statement, `)`
    // after the update of a `for`.
    auto s = std::make_unique<Stmt>();
    s->pos = peek().pos;
    if (is_word("let") || is_word("var") || is_word("const")) {
      // Copied, since the message about a missing value names the word after the cursor has moved
      // on.
      const std::string word = next().text;
      s->kind = word == "let" ? StmtKind::Let : word == "var" ? StmtKind::Var : StmtKind::Const;
      if (s->kind == StmtKind::Var && is_punct("<")) {
        return fail(peek().pos, "address spaces on function variables are not supported");
      }
      LOAM_TRY(ident(s->name));
      if (accept(":")) {
        TypeExpr type;
        LOAM_TRY(parse_type(type));
        s->type = std::move(type);
      }
      if (accept("=")) {
        s->value = LOAM_TRY(parse_expression());
      } else if (s->kind != StmtKind::Var) {
        // A `var` may stand without a value; `let` and `const` may not.
        return fail(peek().pos, fmt::format("`{}` needs a value", word));
      }
      return s;
    }
    if (is_punct("*") || is_punct("&")) return fail(peek().pos, "pointers are not supported");
    // The target is read as a whole expression, so `a.b[i]` is complete before the operator after
    // it decides the kind of statement.
    s->target = LOAM_TRY(parse_expression());
    const Token& op = peek();
    if (op.kind == TokenKind::Punct && (op.text == "++" || op.text == "--")) {
      s->kind = op.text == "++" ? StmtKind::Increment : StmtKind::Decrement;
      next();
      return s;
    }
    // The bitwise forms are listed as well so that they can be refused by name instead of as a
    // missing assignment.
    static constexpr std::array kAssignments = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
    for (std::string_view a : kAssignments) {
      if (is_punct(a)) {
        // The length test catches `<<=` and `>>=`, the only entries of three characters.
        if (a.size() > 2 || a == "&=" || a == "|=" || a == "^=") {
          return fail(op.pos, fmt::format("bitwise operator '{}' is not supported", a));
        }
        s->kind = StmtKind::Assign;
        // Stored with its `=`, so `+=` stays `+=`, and the tree keeps target and value apart.
        s->op = std::string(a);
        next();
        s->value = LOAM_TRY(parse_expression());
        return s;
      }
    }
    // Reached when no assignment follows, as in `f(x);`, where the target is a finished call and
    // the next token is `;`.
    if (s->target->kind == ExprKind::Call) return fail(s->pos, "function call statements are not supported");
    return fail(op.pos, fmt::format("expected an assignment, found {}", describe(op)));
  }

  static ExprPtr make(ExprKind kind, Pos pos) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
  }

  Result<ExprPtr> parse_expression() {
    // Parentheses, indices, call arguments and conditions all come back through here, so counting
    // at this point bounds them together.
    Nest nest(depth_);
    LOAM_TRY(check_depth(peek().pos));
    ExprPtr left;
    left = LOAM_TRY(parse_relational());
    if (!is_punct("&&") && !is_punct("||")) return left;
    // Fixes which of the two operators this chain may use; the loop stops at the other one, and
    // the test after it turns that into a fault.
    const std::string op = peek().text;
    // A chain builds a left-leaning tree; each link counts as one level of nesting.
    const int saved = depth_;
    while (is_punct(op)) {
      const Pos pos = next().pos;
      ++depth_;
      LOAM_TRY(check_depth(pos));
      ExprPtr right;
      right = LOAM_TRY(parse_relational());
      // Operators sit at their own position and not at that of the left operand, so later messages
      // point at the operator.
      auto e = make(ExprKind::Binary, pos);
      e->op = op;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      // The node so far becomes the left operand of the next: `a && b && c` gives `(a && b) && c`.
      left = std::move(e);
    }
    // The links were counted for this chain alone; without this, unrelated expressions later in
    // the same body would add up to the limit.
    depth_ = saved;
    if (is_punct("&&") || is_punct("||")) return fail(peek().pos, "mixing `&&` and `||` needs parentheses");
    return left;
  }

  Result<ExprPtr> parse_relational() {
    ExprPtr left;
    // Both sides are additive expressions, so `a + 1 < b * 2` compares the two finished results.
    left = LOAM_TRY(parse_binary_level(0));
    static constexpr std::array kComparisons = {"==", "!=", "<", "<=", ">", ">="};
    for (std::string_view c : kComparisons) {
      if (is_punct(c)) {
        const Pos pos = next().pos;
        ExprPtr right;
        right = LOAM_TRY(parse_binary_level(0));
        auto e = make(ExprKind::Binary, pos);
        e->op = std::string(c);
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        // `a < b < c` is refused here, once the first comparison is complete.
        for (std::string_view again : kComparisons) {
          if (is_punct(again)) return fail(peek().pos, "comparisons cannot be chained");
        }
        return e;
      }
    }
    return left;
  }

  // Level 0: additive, level 1: multiplicative.
  Result<ExprPtr> parse_binary_level(int level) {
    ExprPtr left;
    if (level == 0) {
      // Operands of the additive level are whole multiplicative chains, which is what makes `*`
      // bind tighter: in `a - b * c` the right side of `-` comes back as `b * c`.
      left = LOAM_TRY(parse_binary_level(1));
    } else {
      left = LOAM_TRY(parse_unary());
    }
    const int saved = depth_;
    while (true) {
      const Token& t = peek();
      if (t.kind != TokenKind::Punct) break;
      // Both levels test for these, so a bitwise operator after any operand gets its own message.
      if (t.text == "&" || t.text == "|" || t.text == "^" || t.text == "<<" || t.text == ">>") {
        return fail(t.pos, fmt::format("bitwise operator '{}' is not supported", t.text));
      }
      const bool fits =
          level == 0 ? (t.text == "+" || t.text == "-") : (t.text == "*" || t.text == "/" || t.text == "%");
      // An operator of the other level is left in place: for `a * b + c` the inner call stops at
      // `+` and the outer one takes it up.
      if (!fits) break;
      // The right side is read at the tighter level, so it cannot swallow the next operator of
      // this one: `a - b - c` becomes `(a - b) - c`.
      const std::string op = t.text;
      const Pos pos = next().pos;
      ++depth_;
      LOAM_TRY(check_depth(pos));
      ExprPtr right;
      if (level == 0) {
        right = LOAM_TRY(parse_binary_level(1));
      } else {
        right = LOAM_TRY(parse_unary());
      }
      auto e = make(ExprKind::Binary, pos);
      e->op = op;
      e->args.push_back(std::move(left));
      e->args.push_back(std::move(right));
      left = std::move(e);
    }
    depth_ = saved;
    return left;
  }

  Result<ExprPtr> parse_unary() {
    // A pair of parentheses costs two levels, one here and one in `parse_expression`.
    Nest nest(depth_);
    LOAM_TRY(check_depth(peek().pos));
    const Token& t = peek();
    if (t.kind == TokenKind::Punct && (t.text == "-" || t.text == "!")) {
      // `t` still refers to the operator after `next` moves the cursor, so its text can be read on
      // the line below.
      auto e = make(ExprKind::Unary, next().pos);
      e->op = t.text;
      ExprPtr operand;
      // The operand may have a sign of its own, as in `!!a` or `- -a`. Suffixes are read below
      // this level, so `-a.x` negates `a.x`, and `-a * b` multiplies `-a` by `b`.
      operand = LOAM_TRY(parse_unary());
      e->args.push_back(std::move(operand));
      return e;
    }
    if (t.kind == TokenKind::Punct && t.text == "~") return fail(t.pos, "bitwise operator '~' is not supported");
    if (t.kind == TokenKind::Punct && (t.text == "&" || t.text == "*"))
      return fail(t.pos, "pointers are not supported");
    // The lexer joins two minus signs into one token, so `--a` never reaches the test for `-`
    // above.
    if (t.kind == TokenKind::Punct && t.text == "--") return fail(t.pos, "unexpected '--'");
    return parse_postfix();
  }

  Result<ExprPtr> parse_postfix() {
    ExprPtr e;
    e = LOAM_TRY(parse_primary());
    const int saved = depth_;
    // Each suffix wraps what came before: `a.b[i].c` is a member of an index of a member, with `a`
    // innermost.
    while (is_punct(".") || is_punct("[")) {
      ++depth_;
      LOAM_TRY(check_depth(peek().pos));
      if (accept(".")) {
        // The dot is already consumed, so this is the position of the member's name; an index
        // takes that of its `[`.
        auto m = make(ExprKind::Member, peek().pos);
        LOAM_TRY(ident(m->name));
        m->args.push_back(std::move(e));
        e = std::move(m);
      } else {
        auto index = make(ExprKind::Index, next().pos);
        ExprPtr i;
        i = LOAM_TRY(parse_expression());
        LOAM_TRY(expect("]"));
        // The indexed value comes first and the index second.
        index->args.push_back(std::move(e));
        index->args.push_back(std::move(i));
        e = std::move(index);
      }
    }
    depth_ = saved;
    return e;
  }

  Result<ExprPtr> parse_primary() {
    const Token& t = peek();
    if (t.kind == TokenKind::Int || t.kind == TokenKind::Float) {
      auto e = make(ExprKind::Literal, t.pos);
      // The whole token is kept, so the value, the suffix and the spelling all reach the tree.
      e->literal = next();
      return e;
    }
    if (t.kind == TokenKind::Punct && t.text == "(") {
      next();
      ExprPtr e;
      e = LOAM_TRY(parse_expression());
      LOAM_TRY(expect(")"));
      // Parentheses leave no node behind; the shape of the tree keeps the grouping, so `(a + b) *
      // c` is a product whose first operand is the sum.
      return e;
    }
    if (t.kind != TokenKind::Ident) return fail(t.pos, fmt::format("expected an expression, found {}", describe(t)));
    if (t.text == "true" || t.text == "false") {
      auto e = make(ExprKind::Literal, t.pos);
      // The stored token is of kind Ident, so a user of literals must look at its text to tell
      // `true` from `false`.
      e->literal = next();
      return e;
    }
    const Pos pos = t.pos;
    // A template list after a name makes it a type: vec4<f32>(...), array<f32, 3>(...).
    if (is_punct("<", 1) && is_template_name(t.text)) {
      TypeExpr type;
      LOAM_TRY(parse_type(type));
      auto e = make(ExprKind::Call, pos);
      e->name = type.name;
      // For `vec4<f32>(x)` the name is `vec4` and the full type is kept here; a call without a
      // template list, such as `min(a, b)`, leaves it unset.
      e->constructed = std::move(type);
      LOAM_TRY(parse_arguments(*e));
      return e;
    }
    const std::string name = next().text;
    if (is_punct("(")) {
      auto e = make(ExprKind::Call, pos);
      e->name = name;
      LOAM_TRY(parse_arguments(*e));
      return e;
    }
    auto e = make(ExprKind::Ident, pos);
    e->name = name;
    return e;
  }

  // The names that take a template list in an expression: constructors and bitcast. Anything else
  // followed by '<' is a comparison.
  static bool is_template_name(std::string_view name) {
    // The length is tested first, which keeps the indexing within the name. `mat3x4` passes;
    // `mat4x5` does not.
    const bool matrix = name.size() == 6 && name.starts_with("mat") && name[3] >= '2' && name[3] <= '4' &&
                        name[4] == 'x' && name[5] >= '2' && name[5] <= '4';
    return name == "vec2" || name == "vec3" || name == "vec4" || name == "array" || name == "bitcast" || matrix;
  }

  Result<void> parse_arguments(Expr& call) {
    LOAM_TRY(expect("("));
    // `f()` and a trailing comma are both accepted, while a missing comma ends the loop and fails
    // at the `)`.
    while (!is_punct(")")) {
      ExprPtr arg;
      arg = LOAM_TRY(parse_expression());
      call.args.push_back(std::move(arg));
      if (!accept(",")) break;
    }
    LOAM_TRY(expect(")"));
    return {};
  }

  // Borrowed from the caller and used for messages, so it must outlive the parser.
  std::string_view path_;
  // Owned here because closing a template list edits tokens in place. Its size stays fixed, which
  // keeps references from `peek` and `next` good.
  std::vector<Token> tokens_;
  std::size_t i_ = 0;
  int depth_ = 0;
};

}  // namespace

Result<Module> parse(std::string_view path, std::string_view text) {
  std::vector<Token> tokens;
  // The whole text is cut into tokens first, so a fault in the lexer anywhere is reported ahead of
  // a grammar fault, even one earlier in the text.
  tokens = LOAM_TRY(tokenize(path, text));
  return Parser(path, std::move(tokens)).module();
}

}  // namespace loam::wgsl
