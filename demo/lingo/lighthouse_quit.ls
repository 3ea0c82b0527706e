on mouseUp
  quit
end
