// Saves of the customer's user table and the password orders with them.
#include "user_saves.h"

#include <boost/json.hpp>
#include <algorithm>

#include "foundation/text_editing.h"

namespace json = boost::json;

namespace {

// Unreadable text and JSON that is no object both become an empty object, so callers need no error
// path: such a row simply has no user name.
json::object UserSaveParsed(const std::string& data) {
  json::error_code ec;
  json::value v = json::parse(data, ec);
  return !ec && v.is_object() ? v.as_object() : json::object();
}

// A missing name and one that is not a string both count as empty.
std::string UserSaveNameOf(const json::object& o) {
  const auto* v = o.if_contains("username");
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

// The level is a set of bits, so it is tested by mask and not by size; one user can hold both
// rights.
bool UserSaveIsAdmin(std::int64_t level) { return (level & kRightAdmin) != 0; }
bool UserSaveIsUserAdmin(std::int64_t level) { return (level & kRightAdmUsers) != 0; }

// Takes the hash as a plain string or as the first element of an array. Other forms give an empty
// text, which UserSaveLooksLikeHash then refuses.
std::string UserSaveHashText(const json::value& v) {
  if (v.is_string()) return std::string(v.as_string());
  if (v.is_array() && !v.as_array().empty() && v.as_array()[0].is_string())
    return std::string(v.as_array()[0].as_string());
  return {};
}

// Exactly 64 hexadecimal digits in lower case; a hash written with capitals is refused.
bool UserSaveLooksLikeHash(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Accepts an array, an object with a "files" array, or one lone entry, which is copied into the
// caller's array. The pointer given leads into the call or into that array, so both must outlive
// its use; null means nothing was uploaded.
const json::array* UserSaveUploadList(const TServiceCall& call, json::array& single) {
  if (!call.envelope.upload) return nullptr;
  const json::value& upload = *call.envelope.upload;
  if (upload.is_array()) return &upload.as_array();
  if (upload.is_object())
    if (const auto* files = upload.as_object().if_contains("files"); files && files->is_array())
      return &files->as_array();
  single.push_back(upload);
  return &single;
}

// The user row whose ID has these low 32 bits ("comp" of a password order).
std::optional<TServiceRow> UserSaveRowByComp(const TServiceCall& call, const std::string& schema, std::int64_t comp) {
  auto& db = call.service.Database();
  // A full ID is tried first. If no row has it, the low 32 bits decide: comp 5 then finds the row
  // with ID 4294967301, which is 4294967296 + 5.
  if (auto row = db.Row(schema, "users", comp)) return row;
  // The unsigned cast turns a negative comp into the value the mask yields: -5 becomes 4294967291.
  const auto id = call.service.Database().Reader().QueryInt64(
      "SELECT ID FROM " + QualifiedTable(schema, "users") + " WHERE (ID & 4294967295) = ?",
      {static_cast<std::int64_t>(static_cast<std::uint32_t>(comp))});
  return id ? db.Row(schema, "users", *id) : std::nullopt;
}

}  // namespace

bool IsPasswordEntry(const json::value& entry) {
  if (!entry.is_object()) return false;
  const auto* typ = entry.as_object().if_contains("typ");
  return typ && typ->is_string() && typ->as_string() == "user";
}

// Having an own row is enough here; which row may be written, and how, is decided by
// CheckUserRowWrite.
bool MayWriteUsers(const TCaller& caller) { return caller.userID > 0 || UserSaveIsUserAdmin(caller.access.level) || UserSaveIsAdmin(caller.access.level); }

// Checks the orders without storing anything; ApplyPasswordOrders carries them out later. The
// first bad entry throws, so no part of the list is returned.
std::vector<TPasswordOrder> ReadPasswordOrders(const TServiceCall& call) {
  std::vector<TPasswordOrder> orders;
  json::array single;
  const json::array* list = UserSaveUploadList(call, single);
  if (!list) return orders;
  for (const auto& item : *list) {
    if (!IsPasswordEntry(item)) continue;
    const auto& o = item.as_object();
    // Either member may be empty, but one that is filled must name the caller's own customer,
    // because the orders are applied to that customer's users.
    for (const char* owner : {"lic", "olic"}) {
      const std::string lic = TextOf(o, owner, false);
      if (!lic.empty() && lic != call.caller.lic) throw TRefusal(403, "password: a user of another customer");
    }
    TPasswordOrder order;
    const std::string cmd = TextOf(o, "cmd");
    // "a" orders the password of a new user, "r" replaces that of an existing one.
    if (cmd != "a" && cmd != "r") throw TRefusal(400, "password: unknown command \"" + cmd + "\"");
    order.isNew = cmd == "a";
    order.userID = IntegerOf(o, "comp", -1);
    order.newHash = o.contains("nf") ? UserSaveHashText(o.at("nf")) : std::string();
    if (!UserSaveLooksLikeHash(order.newHash)) throw TRefusal(400, "password: the new password's hash is malformed");
    if (!order.isNew) {
      // The old hash is the second element of "uf". In other forms it stays empty, and the check
      // below is made with the empty text.
      const auto* uf = o.if_contains("uf");
      if (uf && uf->is_array() && uf->as_array().size() >= 2 && uf->as_array()[1].is_string())
        order.oldHash = std::string(uf->as_array()[1].as_string());
      const auto row = UserSaveRowByComp(call, call.caller.lic, order.userID);
      if (!row) throw TRefusal(404, "password: no such user");
      const std::string name = UserSaveNameOf(UserSaveParsed(row->data));
      // A user's own row, or one an administrator of users may write.
      if (row->id != call.caller.userID && !UserSaveIsUserAdmin(call.caller.access.level) && !UserSaveIsAdmin(call.caller.access.level))
        throw TRefusal(403, "password: user \"" + call.caller.user + "\" may not change another user's password");
      // The name comes from the stored row, since a rename in the same save has not happened yet.
      // The old password of the changed user is required even when an administrator gives the
      // order.
      if (!call.service.Database().CheckPasswordHash(call.caller.lic, name, order.oldHash))
        throw TRefusal(401, "password: the old password is wrong");
      // The full row ID replaces the low 32 bits, so that ApplyPasswordOrders can match the order
      // with the renamed rows and look up the row.
      order.userID = row->id;
    } else if (!UserSaveIsUserAdmin(call.caller.access.level) && !UserSaveIsAdmin(call.caller.access.level)) {
      throw TRefusal(403, "password: user \"" + call.caller.user + "\" may not add users");
    }
    orders.push_back(std::move(order));
  }
  return orders;
}

// Returning without a throw is the permission. The rights before and after the write are compared
// first, then the user name is checked, which applies to administrators too.
void CheckUserRowWrite(const TServiceCall& call, const std::string& schema, std::int64_t id,
                       const std::string& data, bool remove) {
  auto& db = call.service.Database();
  const std::int64_t rights = call.caller.access.level;
  // An ID of 0 or below stands for a new row. A positive ID without a stored row also leaves this
  // empty.
  const auto stored = id > 0 ? db.Row(schema, "users", id) : std::nullopt;
  const TUserAccess before = stored ? StoredUserAccess(stored->data) : TUserAccess();
  // Checked for every caller: the row stored is the row every request reads.
  const json::object sent = remove ? json::object() : UserSaveParsed(data);
  const TUserAccess after = remove ? TUserAccess() : ReadUserAccess(sent);
  const std::string who = "users: user \"" + call.caller.user + "\" ";
  if (!UserSaveIsAdmin(rights)) {
    if (!UserSaveIsUserAdmin(rights)) {
      // Someone without administration rights can neither delete nor add a row, not even under
      // their own ID if that row is gone.
      if (remove || id != call.caller.userID || !stored) throw TRefusal(403, who + "may change only their own row");
      // Level, company list and the every-company flag must all be equal. Giving something up is
      // refused as well: companies 1 and 2 cannot become 1 alone.
      if (after != before) throw TRefusal(403, who + "may not change their own rights or companies");
    } else {
      // Looks at the rights stored before the write, so an administrator's row can be neither
      // deleted nor stripped of its right here.
      if (stored && UserSaveIsAdmin(before.level)) throw TRefusal(403, who + "may not change an administrator");
      if (!remove) {
        if (UserSaveIsAdmin(after.level)) throw TRefusal(403, who + "may not give the administrator's right");
        const TUserAccess& mine = call.caller.access;
        // std::includes needs both ranges sorted, which std::set provides. With own companies 1, 2
        // and 5, giving 1 and 5 passes, 1 and 3 is refused, and giving none passes. The
        // every-company flag is tested apart because its list is empty and would pass as a subset.
        if (!mine.everyCompany &&
            (after.everyCompany || !std::includes(mine.companies.begin(), mine.companies.end(),
                                                  after.companies.begin(), after.companies.end())))
          throw TRefusal(403, who + "may give only their own companies");
      }
    }
  }
  // A removed row has no new name to check.
  if (remove) return;
  const std::string name = UserSaveNameOf(sent);
  if (TrimUTF8(name).empty()) throw TRefusal(400, "users: the user name is empty");
  // NOCASE makes "Anna" and "anna" the same name. The row's own ID is left out, so saving a user
  // without a rename does not clash with itself.
  const auto other = db.Reader().QueryInt64("SELECT ID FROM " + QualifiedTable(schema, "users") +
                                                " WHERE JsonGet(Data, 'username') = ? COLLATE NOCASE AND ID <> ?",
                                            {std::string_view(name), id});
  if (other) throw TRefusal(409, "users: the user name \"" + name + "\" is taken");
}

void RequireRightsStillHeld(const TServiceCall& call) {
  const TCaller& caller = call.caller;
  // A caller without a token or without a user row has no stored rights to compare with.
  if (!caller.hasToken || caller.userID <= 0) return;
  // On the writer, inside the write's transaction: every write queued before
  // this one is applied, and none can come between the check and the rows.
  const auto row = call.service.Database().WriterRow(caller.lic, "users", caller.userID);
  // A deleted row is refused too, and so is a gained right: what counts is that the earlier check
  // was made with other rights.
  if (!row || StoredUserAccess(row->data) != caller.access)
    throw TRefusal(403, "users: the rights of user \"" + caller.user + "\" changed since the request was checked");
}

// IDs without a stored row are left out, so the result can be shorter than the list given. The new
// names stay empty here and must be filled in before ApplyPasswordOrders compares them.
std::vector<TUserNameChange> UserNamesBefore(const TServiceCall& call, const std::string& schema,
                                             const std::vector<std::int64_t>& ids) {
  std::vector<TUserNameChange> names;
  for (std::int64_t id : ids)
    if (const auto row = call.service.Database().Row(schema, "users", id))
      names.push_back({id, UserSaveNameOf(UserSaveParsed(row->data)), {}});
  return names;
}

std::string UserNameOfData(const std::string& data) { return UserSaveNameOf(UserSaveParsed(data)); }

// Credentials are addressed by user name, so renames go first. If "anna" becomes "anne" and gets a
// new password, her credential is moved to "anne" and the hash is then set under that name.
void ApplyPasswordOrders(const TServiceCall& call, const std::vector<TPasswordOrder>& orders,
                         const std::vector<TUserNameChange>& changes, const TUserNameChange& newUser) {
  auto& db = call.service.Database();
  const std::string& lic = call.caller.lic;
  for (const auto& change : changes)
    if (!change.oldName.empty() && change.newName != change.oldName)
      db.RenameCredential(lic, change.oldName, change.newName);
  for (const auto& order : orders) {
    std::string name;
    if (order.isNew) {
      name = newUser.newName;
    } else {
      // Compares full row IDs, as ReadPasswordOrders left them. A user whose row is not among the
      // changes is looked up by the stored name.
      const auto changed = std::find_if(changes.begin(), changes.end(),
                                        [&](const TUserNameChange& c) { return c.id == order.userID; });
      if (changed != changes.end()) name = changed->newName;
      else if (const auto row = db.Row(lic, "users", order.userID)) name = UserSaveNameOf(UserSaveParsed(row->data));
    }
    // Reached, for example, by an order for a new user when the save brought no new user's name.
    if (name.empty()) throw TRefusal(400, "password: the order names no user of this save");
    db.SetPasswordHash(lic, name, order.newHash);
  }
}
