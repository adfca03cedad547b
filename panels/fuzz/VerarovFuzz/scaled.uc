/* xscale: 2.0  YSCALE:0.5 */
1 penup
1 1 acut
1 pendown
2 1 acut
