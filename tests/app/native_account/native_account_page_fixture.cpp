/*
 * Builds the HTML of one account page as a single raw string, with the fixture token put into its
 * hidden form field. The header declares the function, the token and the user id, and its
 * replaced() helper lets a test swap one piece of the markup for another to get a variant. Readers
 * depend on the exact ids, classes and spacing here, so an edit to the markup can change what
 * those tests see.
 */
#include "tests/app/native_account/native_account_page_fixture.h"

// Returns a fresh string on each call, so a test may alter its copy freely. The user id is written
// out as 7 in the grants and history addresses rather than taken from kNativeAccountFixtureUserId,
// so both addresses must change together with that constant.
QString nativeAccountProfilePage()
{
    // The text holds one placeholder, %1 in the hidden input, which arg() fills with the token.
    // Another percent sign followed by a digit would be taken as a placeholder too. The odd spots
    // are input for the readers: runs of spaces, a blank alert, an option without a value, a dt
    // without a dd and a device card without a heading. The phone's heading says 9 while its input
    // says 1009.
    return QStringLiteral(R"(<!doctype html><html><body>
<div class="alert alert-success alert-dismissible">  Profile
  updated. </div>
<div class="alert alert-info alert-dismissible"> </div>
<ul id="profileTabs">
  <li><button data-bs-target="#profile">Profile</button></li>
  <li><button data-bs-target="#security">Security</button></li>
  <li><button data-bs-target="#permissions">Permissions</button></li>
  <li><button data-bs-target="#devices">Devices</button></li>
  <li><button data-bs-target="#history">History</button></li>
  <li><button data-bs-target="#delete-account">Delete</button></li>
</ul>
<form method="post">
  <input type="hidden" name="csrfmiddlewaretoken" value="%1">
  <input id="first_name" value="Dana">
  <input id="last_name" value="Reyes">
  <input id="email" value="dana@example.test">
  <input id="phone_number" value="+61 400 000 000">
  <input id="username" value="dreyes">
  <select id="timezone">
    <option value="UTC">UTC</option>
    <option value="Australia/Perth" selected>Perth</option>
    <option>Australia/Sydney</option>
  </select>
</form>
<div id="permissions" hx-get="/users-2/grants/?user_id=7&amp;hide_account=1"></div>
<div id="security">
  <p>Google: Connected</p>
  <p>Microsoft: Not connected</p>
  <button id="disconnect_google_btn">Disconnect</button>
  <button id="connect_microsoft_btn">Connect</button>
</div>
<div id="devices">
  <div class="native-device-card">
    <div class="native-device-heading"><h6 id="native-device-42">Office PC</h6></div>
    <span class="native-device-status">Alerts on</span>
    <p>Linux desktop</p>
    <p>Registered   in May.</p>
    <p>Last seen today.</p>
    <dl class="native-device-facts"><dt>Platform</dt><dd>Linux</dd><dt>Version</dt><dd>1.0</dd><dt>Extra</dt></dl>
    <form class="native-device-actions">
      <button name="device_alert_action" value="disable">Disable</button>
      <button name="device_alert_action" value="remove">Remove</button>
    </form>
  </div>
  <div class="native-device-card">
    <div class="native-device-heading"><h6 id="native-device-9">Phone</h6></div>
    <input name="device_id" value="1009">
  </div>
  <div class="native-device-card"><p>No heading</p></div>
</div>
<iframe src="/website-user-history/?website_user_id=7"></iframe>
<iframe src="https://other.example/embed/"></iframe>
<div id="delete-account">
  <p class="acct-del-warning">Pre-starts are waiting.</p>
  <dl class="acct-del-identity"><dt>Name</dt><dd>Dana Reyes</dd></dl>
  <div id="acct_del_step_confirm">
    <p class="acct-del-strong">This cannot be undone.</p>
    <h6 class="acct-del-subhead">What is removed</h6>
    <p>Your profile.</p>
    <ul><li>Sign-ins</li><li> Devices </li></ul>
    <p>Your history.</p>
    <div>stops here</div>
    <p>not part of it</p>
    <h6 class="acct-del-subhead">What stays</h6>
    <p>Fleet records.</p>
    <div class="alert-danger">Pre-starts are waiting.</div>
    <div class="acct-del-warning">Owner accounts go last.</div>
    <form id="acct_delete_form">
      <label for="acct_del_ack_pending">I understand  pending work is lost</label>
    </form>
  </div>
</div>
</body></html>)")
        .arg(kNativeAccountFixtureToken);
}
