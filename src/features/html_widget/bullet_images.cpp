#include "features/html_widget/bullet_images.h"

// Output of tools/bullets/make_bullets.py; regenerate rather than edit.

namespace quillion::features {

// bullet_black, 304 Base64 characters
const char *const kBulletBlackImage =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAQAAAC1+jfqAAAAqklEQVR42p3RsQ2DMBAFUJcM4ILm4lMUTlkAhUgUrJCOAdKk"
    "o2APBqBkCEZy4ZIBfhwpRLZDKPIlN353PtlW6p9QRg31PBb3LaxposWgxA0ypsg0EwhHXPDwS/q01xEMipUhTciaLIH99ocX"
    "ycKCIWHIFA9wh5ghdcg54RTzHPdrE7MTTq5Y2oBtdPwr3FW42nfvIPqLGdwpJVryjcdd+Ue43WVfcOZ272efpKlotMBLhyoA"
    "AAAASUVORK5CYII="
    ;
// bullet_green, 396 Base64 characters
const char *const kBulletGreenImage =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA7klEQVR42mNgoBfwnePOAcQOQFwSuMh7dsTaoBRiNdoA8WIg"
    "/uy/wOt/zrbU/31n2/5HrQ+ZTUijAhBvB+L/vnM9/ocs9/+fvzvj/5q7i8A00IASQra+BmkG2Qp0LrpmEHbApVkEiJ+DNAcu"
    "8vkftS4Em+bPQMyBy4B+iGZvsGIsmkF4MT7nv/af7/k/cl0wLs0gbINLswTI9vBVgfg0b8dnu0gAMNDwaH4NxAp4oy97S+pz"
    "HJqf43Q6DABDvSB/a8b/wj1Zz9Fs7QdiEYKaQdEGokF8kAYgliAquaJrJgkANUWQrRlqgAbIEHJzKQCnc/G3C5+s+AAAAABJ"
    "RU5ErkJggg=="
    ;
// bullet_red, 388 Base64 characters
const char *const kBulletRedImage =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAA6ElEQVR42r2TwQqCQBCGPfYAHoKylJLMRwgJIYR6g+51DTr0"
    "Ep2Erh59CN+opaQudigIp3+oLsqu5qGBj2Vhv5lhdlfT/hXHQacFfLC72Eb0HJvruqIHYpCdh126zyZEmxWRa0VVogkSQALc"
    "Rj2iwCM67N+ra+2qqqYsp6iKdosy48tkHQiWr7ZBOR8uyxloyRKELGNQ78NlmYlV7acntJ3LZcaTyW2u/nD6KjlRVdd5aAo5"
    "Baby+m6BJySykLb+DUx9my18ovlUFKqGQK+U+dp45T0LoF3ruRblnwLSsrH8SeBwkqa/9AXk7OqRB/GFKgAAAABJRU5ErkJg"
    "gg=="
    ;
// bullet_inner, 212 Base64 characters
const char *const kBulletInnerImage =
    "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAAZklEQVR42mNgGHSgpqbGhFIDfgPxdCAWINeA/1D8HIhjKDEA"
    "hvcDsQYlBvyHeqsdiDnINQCG7wNxwIAYQLwXysrK/iPjiooK0gKxoKDgPxQ/B2LSoxGo6TcQTwdi8hISUKMJw5ACADB8ifOc"
    "tQlyAAAAAElFTkSuQmCC"
    ;

} // namespace quillion::features
