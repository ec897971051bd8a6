a

b