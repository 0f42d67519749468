# The pronoun of ggplot2's aesthetics, named here so that the code check
# knows it for a binding of the data mask and not a stray global.
utils::globalVariables(".data")
