// The built-in dashboard page: the radar picture of the home place's site
// and one card per watched place, refreshed by the page itself.

#include <string>
#include <string_view>

#include "app/platform/version.hpp"
#include "app/serve/routes.hpp"

namespace gustline {
namespace {

// The @SITE@ and @VERSION@ marks are filled in before the page is sent; the script's own comments
// go out with it. url() ends what it builds with '&' so that parameters can follow: with the token
// abc, "/cells.json?site=KTLX" becomes "/cells.json?token=abc&site=KTLX", while "/status.json" has
// the trailing '&' cut off. Names and alerts are set through textContent, so markup in a feed's
// text shows as plain characters. The waits given to nextTry, 60000 and 300000 ms, must match the
// two setInterval periods, or the page announces a wrong time.
constexpr std::string_view kPage = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="dark">
<title>Gustline</title>
<link rel="icon" href="data:,">
<style>
body{margin:0;background:#0e1116;color:#e6edf3;font:15px/1.5 system-ui,-apple-system,"Segoe UI",sans-serif}
main{display:grid;grid-template-columns:minmax(320px,1fr) minmax(280px,420px);gap:16px;padding:16px}
@media (max-width:800px){main{grid-template-columns:1fr}}
h2{font-size:16px;font-weight:600;margin:0 0 8px}
.card{background:#161b22;border:1px solid #21262d;border-radius:10px;padding:12px;margin-bottom:12px}
.cond,.cell{color:#9aa7b4}
.alert{background:#3d1d1d;border-left:3px solid #f85149;padding:4px 8px;margin-top:6px;border-radius:4px}
.alert.warn{background:#3d3319;border-left-color:#d29922}
#radar{width:100%;border-radius:10px;display:block}
#radar-area{position:relative;min-height:120px}
#radar-loading{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;color:#9aa7b4;background:rgba(14,17,22,.6);border-radius:10px}
#radar-loading[hidden]{display:none}
footer{grid-column:1/-1;color:#6e7681;font-size:13px}
a{color:#58a6ff}
</style>
</head>
<body>
<main>
<section><h2>Radar — <span id="site">@SITE@</span></h2><div id="radar-area"><img id="radar" alt=""><div id="radar-note" class="card" hidden></div><div id="radar-loading" hidden></div></div></section>
<section><h2>Conditions</h2><div id="spots"><div class="card">loading…</div></div></section>
<footer>gustline @VERSION@ · <span id="when">—</span> · <a class="link" href="/status.json">status</a> · <a class="link" href="/cells.json?site=@SITE@">cells</a> · <a class="link" href="/loop.gif?site=@SITE@">loop</a> · <a class="link" href="/health.json">health</a> · <a class="link" href="/metrics">metrics</a></footer>
</main>
<script>
(function(){
var token=new URLSearchParams(location.search).get('token');
function url(path,params){
var s=path+(path.indexOf('?')<0?'?':'&');
if(token)s+='token='+encodeURIComponent(token)+'&';
return s+(params||'');
}
function el(tag,cls,text){var e=document.createElement(tag);if(cls)e.className=cls;if(text!=null)e.textContent=text;return e;}
// Links opened from the page need the token as much as the page's own requests.
if(token)Array.prototype.forEach.call(document.querySelectorAll('a.link'),function(a){
var h=a.getAttribute('href'),at=h.indexOf('?');
a.setAttribute('href',at<0?url(h).slice(0,-1):url(h.slice(0,at),h.slice(at+1)));
});
// A failure reads as what failed, where, and when the page tries again; the
// server's log holds the chain of causes.
function nextTry(ms){
return 'Next try at '+new Date(Date.now()+ms).toLocaleTimeString([],{hour:'2-digit',minute:'2-digit'})+'.';
}
// Fails with the answer's short "message" (its "error" is the detail), if any.
function failure(r){
return r.text().then(function(t){
var why='';
try{why=JSON.parse(t).message||'';}catch(e){}
throw new Error(why);
});
}
// Fetched rather than set as the image's address: a failed picture then
// says so instead of leaving a blank space.
var shown=null;
function loadImage(){
var site=document.getElementById('site').textContent;
var img=document.getElementById('radar'),note=document.getElementById('radar-note');
// A picture takes seconds to draw: the area says so meanwhile, over the
// last picture or the empty space.
var loading=document.getElementById('radar-loading');
loading.textContent='loading\u2026';loading.hidden=false;
function done(){loading.hidden=true;loading.textContent='';}
fetch(url('/snapshot.png','site='+encodeURIComponent(site)+'&size=900&t='+Date.now())).then(function(r){
if(r.ok)return r.blob();
return failure(r);
}).then(function(b){
if(shown)URL.revokeObjectURL(shown);
shown=URL.createObjectURL(b);
img.src=shown;img.hidden=false;note.hidden=true;done();
}).catch(function(e){
done();img.hidden=true;note.hidden=false;
var text=e.message||'The radar picture of '+site+' could not be loaded.';
note.textContent=text+' '+nextTry(300000);
});
}
function card(s){
var c=el('div','card');
c.appendChild(el('b','spot',s.name));
var parts=[];
if(s.temp_f!=null)parts.push(Math.round(s.temp_f)+'°F');
if(s.dewpoint_f!=null)parts.push('dew '+Math.round(s.dewpoint_f)+'°');
if(s.wind_kt!=null)parts.push((s.wind_dir||'')+' '+Math.round(s.wind_kt)+' kt');
c.appendChild(el('div','cond',parts.length?parts.join(' · '):'no observations'));
(s.alerts||[]).forEach(function(a){
c.appendChild(el('div',a.escalation>0?'alert':'alert warn',a.event+(a.until!=null?' until '+a.until:'')));
});
var n=s.nearest_cell;
if(n)c.appendChild(el('div','cell','storm '+n.id+' '+Math.round(n.distance_km)+' km at '+Math.round(n.bearing_deg)+'°'));
return c;
}
var loaded=false;
function loadStatus(){
fetch(url('/status.json')).then(function(r){
if(!r.ok)return failure(r);
return r.json();
}).then(function(list){
var spots=document.getElementById('spots');
spots.replaceChildren.apply(spots,list.map(card));
loaded=true;
document.getElementById('when').textContent=new Date().toLocaleTimeString();
}).catch(function(e){
var text=e.message||'The conditions could not be loaded.';
document.getElementById('when').textContent='offline ('+text+')';
// Cards already shown stay; a page that never had any says so.
if(!loaded){
var spots=document.getElementById('spots');
spots.replaceChildren(el('div','card unavailable',text+' '+nextTry(60000)));
}
});
}
loadStatus();loadImage();
setInterval(loadStatus,60000);
setInterval(loadImage,300000);
})();
</script>
</body>
</html>
)html";

// Replaces in place, from left to right, and goes on behind the text just put in, so a replacement
// that contains the mark itself is not expanded again. With "@SITE@" found at 10 and "KTLX" put
// there, the next search starts at 14. `from` must not be empty, since an empty text is found at
// every position and the loop would not end. Neither view may point into `s`, whose characters
// move as it changes.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The step runs after the body, so `at + to.size()` is a position in the changed string. It is
  // at most the string's length, where a search for a mark simply finds nothing and ends the loop.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

// The site lands in three places: the heading and the links to the cells and the loop. The script
// reads it back from the heading's text to ask for the radar picture, so the heading also decides
// which picture is shown. It goes in as it stands, and therefore has to be a plain name such as
// KTLX that needs no escaping in HTML or in a URL.
std::string dashboard_page(std::string_view site) {
  // A copy for each call: the constant keeps its marks for the next one.
  std::string page(kPage);
  // The order matters only for odd values: a version mark inside the site's text would be filled
  // in by the next line, while a site mark inside the version would stay as it is.
  replace_all(page, "@SITE@", site);
  replace_all(page, "@VERSION@", kVersion);
  return page;
}

}  // namespace gustline
